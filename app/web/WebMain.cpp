// app/web/WebMain.cpp — the page's entry: the page script passes the address's query string.
#include <cstdio>
#include <string>

#include "app/PageOptions.h"
#include "app/web/WebRunner.h"

int main(int argc, char** argv) {
    const std::string query = argc > 1 ? argv[1] : "";
    const PageOptions page = PageOptions::Parse(query);
    RunPage(page);
    return 0;
}

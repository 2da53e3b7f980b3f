// platform/backends/web/PageFiles.h — the page's data folder, a memory file system that the page
// script fills from IndexedDB before the game starts and copies back into it when asked.
#pragma once

class PageFiles {
public:
    // Where the settings and the embedded leaderboard live in the page.
    static constexpr const char* kDataDirectory = "/data";

    // Notes that files in the data folder changed; Flush() copies them.
    void Changed() { dirty = true; }
    // Copies the data folder into IndexedDB if anything changed since the last copy (the copy
    // itself runs in the background; the page script queues copies so none overlaps).
    void Flush();
    // Copies whatever there is, changed or not (the page is going away or hidden).
    static void FlushNow();

private:
    bool dirty = false;
};

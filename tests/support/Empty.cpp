// tests/support/Empty.cpp — keeps the support library non-empty before any helper exists.

// platform/core/Coroutine.h — the coroutine types from whichever header the standard library
// has: <coroutine>, or <experimental/coroutine> in the older libc++ of the browser build.
#pragma once
#if __has_include(<coroutine>)
#include <coroutine>
namespace coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
} // namespace coro
#else
#include <experimental/coroutine>
namespace coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
} // namespace coro
#endif

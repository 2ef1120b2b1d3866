#pragma once

#include <QtGlobal>

#include <atomic>

// How far a long check has come, and whether it is still wanted. The thread that runs the check
// counts its rows; another (the window's, on a timer) reads the count and may cancel: an atomic
// per row costs the loop next to nothing, where a signal per row would flood the window.
struct CheckProgress
{
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0}; // 0 while not known
    std::atomic<bool> cancelled{false};

    bool isCancelled() const { return cancelled.load(std::memory_order_relaxed); }
    void step() { done.fetch_add(1, std::memory_order_relaxed); }
    void expect(qint64 rows) { total.fetch_add(rows, std::memory_order_relaxed); }
};

#pragma once
// The state of a progress dialog without its window: range, position, step
// and the stop flag that only the user-interface thread sets and workers
// read.
#include <atomic>

class QXProgressModel {
public:
    void SetRange(int lower, int upper);
    void SetStep(int step) { m_step = step; }
    void SetFull() { m_pos = m_upper; }
    // WM_QX_PROGRESS_STEP: lParam 0 steps, else moves to wParam when it lies
    // in the range. Answers 1 until Stop was pressed, then 0.
    int Step(long long wParam, long long lParam);
    void Stop() { m_stopped.store(1); }
    bool IsStopped() const { return m_stopped.load() != 0; }

    int Lower() const { return m_lower; }
    int Upper() const { return m_upper; }
    int Pos() const { return m_pos; }

private:
    int m_lower = 0;
    int m_upper = 100;
    int m_step = 1;
    int m_pos = 0;
    std::atomic<int> m_stopped{0};
};

#pragma once
// NewWindowBudget: how many new windows a page may open. A person's gesture in the view (a
// press of a mouse button or a key) allows one new window within kGestureMs; without a gesture
// a view allows kWithoutGesture windows in all (a page that opens windows on its own gets no
// more, however often it reloads). Times are the program clock's milliseconds.
// GUI thread only.
#include <QtGlobal>

class NewWindowBudget {
public:
    static constexpr int kWithoutGesture = 2;
    static constexpr qint64 kGestureMs = 5000;

    void NoteGesture(qint64 nowMs);
    // Whether one more new window may open now; when it may, it is counted.
    bool Take(qint64 nowMs);
    int WithoutGestureLeft() const { return m_iFreeLeft; }

private:
    qint64 m_iGestureAt = -1;  // the last gesture not yet used for a window
    int m_iFreeLeft = kWithoutGesture;
};

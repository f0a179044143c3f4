#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

// Works through a list of objects a slice at a time, with a pause between slices: thousands
// of units connected, updated or asked in one go would hold the thread's event loop (and
// their answers would all arrive at once). The first slice runs within the call that gives
// the list, so a small list is done at once. An object deleted meanwhile is skipped.
class CSlicedRun : public QObject
{
    Q_OBJECT
public:
    using Step = std::function<void(QObject *)>;

    CSlicedRun(int nSlice, int nGapMs, Step fnStep, QObject *parent = nullptr);

    // Forgets what is left and works through these from the first. While a pause runs, the
    // next slice keeps its time.
    void Replace(const QList<QObject *> &items);
    // Adds these behind what is left.
    void Append(const QList<QObject *> &items);
    // Forgets what is left; nothing more is done and OnFinished does not come.
    void Clear();
    bool IsRunning() const { return m_nNext < m_items.size(); }

signals:
    // The last slice of a list is done.
    void OnFinished();

private:
    void RunSlice();

    const int m_nSlice;
    const int m_nGapMs;
    const Step m_fnStep;
    QList<QPointer<QObject>> m_items;
    int m_nNext = 0;
    quint64 m_nGeneration = 0; // counts Replace and Clear: a step that calls them ends its slice
    QTimer m_timer;            // single shot: the pause before the next slice
};

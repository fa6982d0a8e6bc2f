#pragma once

#include <QList>

#include <functional>
#include <utility>

namespace lumarel {

// The answers of a fake prompt shown without waiting: each prompt is answered at once with the next
// queued answer (then with `fallback`), or, after keepOpen(), stays open until answerOpen() closes it.
template <typename Answer> class PendingAnswers
{
public:
    using Done = std::function<void(Answer)>;

    explicit PendingAnswers(Answer fallback = {})
        : fallback(std::move(fallback))
    { }

    void take(Done done)
    {
        if (m_keepOpen) {
            m_open.append(std::move(done));
            return;
        }
        Answer answer = queued.isEmpty() ? fallback : queued.takeFirst();
        if (done)
            done(std::move(answer));
    }

    void keepOpen() { m_keepOpen = true; }
    qsizetype openCount() const { return m_open.size(); }
    // Closes the oldest open prompt with `answer`.
    void answerOpen(Answer answer)
    {
        if (m_open.isEmpty())
            return;
        const Done done = m_open.takeFirst();
        if (done)
            done(std::move(answer));
    }

    QList<Answer> queued;
    Answer fallback;

private:
    bool m_keepOpen = false;
    QList<Done> m_open;
};

} // namespace lumarel

#pragma once

#include "platform/LoginItem.h"

#include <QStringList>

#include <optional>
#include <utility>

namespace lumarel {

// A login item whose status the test sets; register and unregister succeed (moving the status) or fail
// with a queued error. Every call is recorded by name.
class FakeLoginItem final : public LoginItem
{
public:
    explicit FakeLoginItem(Status status = Status::notRegistered, QStringList* calls = nullptr)
        : m_status(status)
        , m_calls(calls ? calls : &m_ownCalls)
    { }

    Status status() const override
    {
        m_calls->append(QStringLiteral("status"));
        return m_status;
    }
    Result<void> registerItem() override
    {
        m_calls->append(QStringLiteral("register"));
        if (m_failure)
            return fail(*std::exchange(m_failure, std::nullopt));
        m_status = Status::enabled;
        return {};
    }
    Result<void> unregisterItem() override
    {
        m_calls->append(QStringLiteral("unregister"));
        if (m_failure)
            return fail(*std::exchange(m_failure, std::nullopt));
        m_status = Status::notRegistered;
        return {};
    }

    void setStatus(Status status) { m_status = status; }
    // The next register or unregister fails with this text.
    void failNext(const QString& error) { m_failure = error; }
    int count(const QString& call) const { return static_cast<int>(m_calls->count(call)); }

private:
    Status m_status;
    std::optional<QString> m_failure;
    QStringList m_ownCalls;
    QStringList* m_calls;
};

} // namespace lumarel

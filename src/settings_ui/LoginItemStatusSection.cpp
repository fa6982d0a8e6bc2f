/*
 * Mirrors a LaunchAtLoginState in two independent parts, a warning line and an error label, and
 * sends the settings button's click back to it. Data flows one way: refresh() reads the state and
 * rewrites both parts, once at construction and then on each changed() signal. Showing the section
 * asks the state to read the desktop again, and a difference reaches the labels through that same
 * signal. The state is held by reference, so it must outlive the section.
 */
#include "settings_ui/LoginItemStatusSection.h"

#include "settings_ui/LaunchAtLoginState.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace lumarel {

namespace {

// An enabled item has no text of its own and falls to "Unknown"; refresh() hides the line in that
// case, so the word is not seen.
QString statusText(LoginItem::Status status)
{
    switch (status) {
    case LoginItem::Status::notRegistered:
        return LoginItemStatusSection::tr("Not registered");
    case LoginItem::Status::requiresApproval:
        return LoginItemStatusSection::tr("Requires approval in System Settings");
    case LoginItem::Status::notFound:
        return LoginItemStatusSection::tr("Unavailable");
    default:
        return LoginItemStatusSection::tr("Unknown");
    }
}

void setCaption(QWidget* widget, const QColor& color)
{
    QFont font = widget->font();
    font.setPixelSize(11);
    widget->setFont(font);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, palette.color(QPalette::ButtonText));
    widget->setPalette(palette);
}

} // namespace

LoginItemStatusSection::LoginItemStatusSection(LaunchAtLoginState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    // Icon, text and button share one parent widget, so refresh() can show or hide them with a
    // single call.
    m_statusLine = new QWidget(this);
    auto* line = new QHBoxLayout(m_statusLine);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto* icon = new QLabel(m_statusLine);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(12, 12));
    icon->setAccessibleName(tr("Warning"));
    m_statusLabel = new QLabel(m_statusLine);
    setCaption(m_statusLabel, QColor(0xff, 0x95, 0x00));
    m_openSettings = new QPushButton(tr("Open Login Items Settings…"), m_statusLine);
    QFont caption = m_openSettings->font();
    caption.setPixelSize(11);
    m_openSettings->setFont(caption);
    connect(m_openSettings, &QPushButton::clicked, this, [this] { m_state.openLoginItemsSettings(); });
    line->addWidget(icon);
    line->addWidget(m_statusLabel);
    line->addStretch(1);
    line->addWidget(m_openSettings);
    layout->addWidget(m_statusLine);

    m_errorLabel = new QLabel(this);
    m_errorLabel->setWordWrap(true);
    // Selectable text lets the user copy the error message.
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setCaption(m_errorLabel, QColor(0xff, 0x3b, 0x30));
    layout->addWidget(m_errorLabel);

    connect(&m_state, &LaunchAtLoginState::changed, this, &LoginItemStatusSection::refresh);
    // The signal reports only later changes, so the first state has to be read here.
    refresh();
}

void LoginItemStatusSection::refresh()
{
    // Both conditions are needed: with launch at login not wanted, an unregistered item is as
    // expected and gives no warning; wanted but requiring approval, it does.
    const bool showsStatus = m_state.requestedEnabled() && m_state.status() != LoginItem::Status::enabled;
    m_statusLabel->setText(statusText(m_state.status()));
    m_statusLabel->setAccessibleName(m_statusLabel->text());
    m_statusLine->setVisible(showsStatus);
    // An error shows even while the status line is hidden, since the two are decided separately.
    const std::optional<QString> error = m_state.lastError();
    m_errorLabel->setText(error.value_or(QString()));
    m_errorLabel->setAccessibleName(error.value_or(QString()));
    m_errorLabel->setVisible(error.has_value());
}

void LoginItemStatusSection::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The user may have changed the login item in the desktop's settings meanwhile.
    m_state.refreshStatus();
}

} // namespace lumarel

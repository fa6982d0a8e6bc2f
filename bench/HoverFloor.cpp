// The floor of dock_peers.py's hover sweep: a trivial Qt Widgets panel at the left edge, translucent as
// the Mini-Dock is under a compositor, that follows the pointer and repaints a magnified icon's area under
// it on every move. What any Qt program that paints under a moving pointer pays at least.

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <cstdio>

namespace {

class Panel final : public QWidget
{
public:
    Panel()
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
        , m_icon(84, 84, QImage::Format_ARGB32_Premultiplied)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setMouseTracking(true);
        m_icon.fill(QColor(40, 120, 200, 220));
    }

protected:
    void mouseMoveEvent(QMouseEvent* event) override
    {
        const int y = int(event->position().y());
        const QRect now(0, y - 126, width(), 252);
        update(now.united(m_drawn));
        m_drawn = now;
    }

    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(event->rect(), QColor(30, 30, 30, 200));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (!m_drawn.isNull())
            painter.drawImage(QPoint(8, m_drawn.center().y() - 42), m_icon);
    }

private:
    QImage m_icon;
    QRect m_drawn;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Panel panel;
    panel.setGeometry(0, 0, 100, 800);
    panel.show();
    std::fprintf(stderr, "floor started\n");
    return QApplication::exec();
}

// Draws the images of the program's resource bundle into the folder given as the only argument:
// the window icon, small button and material swatches and the two logos. (The bundle's cursor
// billboards are the run-time assets' own.)
// Nothing third-party is committed; these are drawn here at build time.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <cstdio>
#include <functional>

namespace {

bool draw(const QString& path, QSize size, const std::function<void(QPainter&, QSize)>& paint)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, size);
    painter.end();
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

void icon(QPainter& p, QSize s)
{
    // Two overlapping eyes: red left, cyan right.
    const qreal r = s.width() * 0.3;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 40, 40, 220));
    p.drawEllipse(QPointF(s.width() * 0.38, s.height() * 0.5), r, r);
    p.setBrush(QColor(20, 200, 230, 180));
    p.drawEllipse(QPointF(s.width() * 0.62, s.height() * 0.5), r, r);
}

void wordmark(QPainter& p, QSize s, const QString& text, const QColor& colour)
{
    QFont font;
    font.setPixelSize(int(s.height() * 0.6));
    font.setBold(true);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QRect(QPoint(0, 0), s), Qt::AlignCenter, text);
}

void cross(QPainter& p, QSize s)
{
    p.setPen(QPen(QColor(220, 220, 220), s.width() * 0.12, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s.width() * 0.25, s.height() * 0.25), QPointF(s.width() * 0.75, s.height() * 0.75));
    p.drawLine(QPointF(s.width() * 0.75, s.height() * 0.25), QPointF(s.width() * 0.25, s.height() * 0.75));
}

std::function<void(QPainter&, QSize)> solid(QColor colour)
{
    return [colour](QPainter& p, QSize s) { p.fillRect(QRect(QPoint(0, 0), s), colour); };
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    // Fonts need a GUI application; no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[1]) + '/';
    const bool ok = draw(out + "icon.png", {256, 256}, icon) && draw(out + "icon.ico", {64, 64}, icon) &&
                    draw(out + "close.png", {32, 32}, cross) &&
                    draw(out + "gray.png", {16, 16}, solid(QColor(128, 128, 128))) &&
                    draw(out + "white.png", {16, 16}, solid(Qt::white)) &&
                    draw(out + "normal.png", {16, 16}, solid(QColor(128, 128, 255))) &&
                    draw(out + "norvane.png", {456, 105},
                         [](QPainter& p, QSize s) { wordmark(p, s, "NORVANE", QColor(200, 200, 200)); }) &&
                    draw(out + "brakwell_white.png", {360, 70},
                         [](QPainter& p, QSize s) { wordmark(p, s, "BRAKWELL", Qt::white); });
    return ok ? 0 : 1;
}

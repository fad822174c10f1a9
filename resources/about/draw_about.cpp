// Draws the About dialog's picture, 100 x 61 pixels on a transparent ground:
// the letter tiles of "SANA" above those of "ANSA", each letter joined by a
// line to its new place, which is what an anagram is. Run draw_about.sh after
// changing the drawing; the PNG file is committed.

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <array>
#include <cstdio>

namespace {

constexpr int kTile = 20;
constexpr int kGap = 4;
constexpr int kLeft = 4;
constexpr int kTopRow = 2;
constexpr int kBottomRow = 39;

QRectF TileRect(int column, int top) {
  return QRectF(kLeft + column * (kTile + kGap), top, kTile, kTile);
}

void DrawTile(QPainter& painter, const QRectF& rect, QChar letter) {
  QLinearGradient wood(rect.topLeft(), rect.bottomRight());
  wood.setColorAt(0, QColor(0xf7, 0xe0, 0xa3));
  wood.setColorAt(1, QColor(0xe0, 0xb0, 0x5c));
  painter.setPen(QPen(QColor(0x8a, 0x5a, 0x1e), 1));
  painter.setBrush(wood);
  painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setBold(true);
  font.setPixelSize(13);
  painter.setFont(font);
  painter.setPen(QColor(0x4a, 0x2c, 0x08));
  painter.drawText(rect, Qt::AlignCenter, QString(letter));
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw_about OUTPUT.png\n");
    return 2;
  }
  QImage image(100, 61, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);

  const QString top = QStringLiteral("SANA");
  const QString bottom = QStringLiteral("ANSA");
  // Where each letter of the upper word goes in the lower one.
  const std::array<int, 4> moves = {2, 0, 1, 3};
  painter.setPen(QPen(QColor(0x2f, 0x4b, 0x7a), 1.4, Qt::SolidLine, Qt::RoundCap));
  painter.setBrush(Qt::NoBrush);
  for (int i = 0; i < 4; ++i) {
    const QPointF from = TileRect(i, kTopRow).center() + QPointF(0, kTile / 2.0 + 1);
    const QPointF to =
        TileRect(moves[static_cast<std::size_t>(i)], kBottomRow).center() - QPointF(0, kTile / 2.0 + 1);
    QPainterPath path(from);
    path.cubicTo(from + QPointF(0, 8), to - QPointF(0, 8), to);
    painter.drawPath(path);
  }
  for (int i = 0; i < 4; ++i) {
    DrawTile(painter, TileRect(i, kTopRow), top[i]);
    DrawTile(painter, TileRect(i, kBottomRow), bottom[i]);
  }
  painter.end();
  return image.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}

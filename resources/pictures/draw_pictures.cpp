// Draws the program's pictures: the window icon, the toolbar strips (enabled
// image left, grey image right, 32 x 16) and the start-up picture. Run
// draw_pictures.sh after changing a drawing; the PNG files are committed.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>

namespace {

// A new QImage holds undefined pixels, so the fill is what makes every place that a drawing leaves
// untouched transparent. Grey relies on this too, since it skips pixels by their alpha.
QImage Blank(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  return image;
}

// The disabled look: the shape in light grey with a white shadow, as flat
// buttons of the old desktops show it.
QImage Grey(const QImage& source) {
  QImage shape = Blank(source.width(), source.height());
  QImage result = Blank(source.width(), source.height());
  for (int y = 0; y < source.height(); ++y) {
    for (int x = 0; x < source.width(); ++x) {
      const QRgb p = source.pixel(x, y);
      // Faint pixels, such as the soft edges of an antialiased drawing, are dropped, and the kept
      // ones become fully opaque, so the grey shape has hard edges.
      if (qAlpha(p) < 60) continue;
      const int g = qGray(p);
      // Squeezes the brightness into 128 to 213: black gives 128 and white gives 128 + 85 = 213.
      // Even a white area thus stays darker than the white shadow.
      const int level = 128 + g / 3;
      shape.setPixel(x, y, qRgba(level, level, level, 255));
    }
  }
  QPainter painter(&result);
  // The copy shares its pixels with shape until the first setPixel detaches it, so whitening it
  // leaves the grey shape as it was.
  QImage white = shape;
  for (int y = 0; y < white.height(); ++y)
    for (int x = 0; x < white.width(); ++x)
      if (qAlpha(white.pixel(x, y))) white.setPixel(x, y, qRgba(255, 255, 255, 255));
  // The shadow goes first, so that it shows only where the shape does not cover it. Moved by one
  // pixel, its last column and row fall outside the result and are clipped.
  painter.drawImage(1, 1, white);
  painter.drawImage(0, 0, shape);
  return result;
}

// Expects a 16 x 16 image: the grey copy starts at column 16, so a wider one would be overdrawn
// there and a higher one cut off.
void SaveStrip(const QImage& enabled, const QString& path) {
  QImage strip = Blank(32, 16);
  QPainter painter(&strip);
  painter.drawImage(0, 0, enabled);
  painter.drawImage(16, 0, Grey(enabled));
  painter.end();
  strip.save(path);
}

QImage Floppy() {
  QImage image = Blank(16, 16);
  QPainter p(&image);
  QPainterPath body;
  body.moveTo(1, 1);
  body.lineTo(13, 1);
  body.lineTo(15, 3);
  body.lineTo(15, 15);
  body.lineTo(1, 15);
  body.closeSubpath();
  p.setPen(QColor(10, 20, 60));
  p.setBrush(QColor(40, 70, 160));
  p.drawPath(body);
  // Without a pen a rectangle fills exactly its width and height; a one-pixel pen would add a
  // column and a row. The shutter thus takes columns 4 to 11 and rows 1 to 5, over the body's top
  // outline.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(200, 205, 215));
  p.drawRect(4, 1, 8, 5);  // shutter
  p.setBrush(QColor(40, 70, 160));
  // The body's blue again, painted over the shutter so that it looks like an opening in it.
  p.drawRect(9, 2, 2, 3);
  p.setBrush(Qt::white);
  p.drawRect(3, 8, 10, 6);  // label
  p.setPen(QColor(150, 150, 170));
  p.drawLine(4, 10, 11, 10);
  p.drawLine(4, 12, 11, 12);
  return image;
}

// Draws a page with its top right corner folded. With its outline it takes 10 x 12 pixels, from
// (x, y) to (x + 9, y + 11), so in a 16-pixel image x may be at most 6 and y at most 4.
void Sheet(QPainter& p, int x, int y) {
  QPainterPath sheet;
  sheet.moveTo(x, y);
  sheet.lineTo(x + 6, y);
  sheet.lineTo(x + 9, y + 3);
  sheet.lineTo(x + 9, y + 11);
  sheet.lineTo(x, y + 11);
  sheet.closeSubpath();
  p.setPen(QColor(30, 30, 30));
  p.setBrush(Qt::white);
  p.drawPath(sheet);
  p.drawLine(x + 6, y, x + 6, y + 3);
  p.drawLine(x + 6, y + 3, x + 9, y + 3);
  p.setPen(QColor(60, 90, 200));
  for (int line = y + 5; line <= y + 9; line += 2) p.drawLine(x + 2, line, x + 7, line);
}

QImage TwoSheets() {
  QImage image = Blank(16, 16);
  QPainter p(&image);
  Sheet(p, 1, 1);
  // Drawn second, its white fill hides the part of the first sheet beneath it. It ends at pixel
  // (15, 15), the last one of the image.
  Sheet(p, 6, 4);
  return image;
}

QImage Printer() {
  QImage image = Blank(16, 16);
  QPainter p(&image);
  p.setPen(QColor(30, 30, 30));
  p.setBrush(Qt::white);
  p.drawRect(4, 1, 7, 6);  // paper in
  p.setBrush(QColor(190, 190, 190));
  // Painted over the lower edge of the incoming paper, which then seems to go into the machine.
  // The outgoing paper is drawn after the body for the opposite effect.
  p.drawRect(1, 6, 14, 6);  // body
  p.setBrush(QColor(120, 120, 120));
  p.drawRect(2, 11, 12, 2);
  p.setBrush(Qt::white);
  p.drawRect(4, 12, 7, 3);  // paper out
  p.setPen(QColor(0, 170, 0));
  p.drawPoint(13, 8);
  return image;
}

QImage Tools() {
  QImage image = Blank(16, 16);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Screwdriver from top right to bottom left.
  p.setPen(QPen(QColor(90, 90, 100), 2));
  p.drawLine(QPointF(13, 2.5), QPointF(6.5, 9));
  p.setPen(QPen(QColor(200, 30, 30), 3.2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(6, 10), QPointF(2.5, 13.5));
  // Wrench from top left to bottom right.
  p.setPen(QPen(QColor(70, 75, 90), 2.6, Qt::SolidLine, Qt::RoundCap));
  // Starts inside the round head drawn next (centre 4, 4, radius 3.2), so handle and head join
  // without a gap.
  p.drawLine(QPointF(5, 5), QPointF(13, 13));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(70, 75, 90));
  p.drawEllipse(QPointF(4, 4), 3.2, 3.2);
  p.setBrush(Qt::transparent);
  // In this mode a fill erases what it covers, whatever the brush colour. The square takes the
  // upper left quarter out of the head and leaves the open jaw. Anything drawn after this with the
  // same painter would erase as well.
  p.setCompositionMode(QPainter::CompositionMode_Clear);
  p.setBrush(Qt::black);
  p.drawRect(QRectF(1, 1, 3, 3));
  return image;
}

QImage Prohibition() {
  QImage image = Blank(16, 16);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The exclamation mark underneath.
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawRect(QRectF(6.8, 2.5, 2.4, 7));
  p.drawRect(QRectF(6.8, 11, 2.4, 2.4));
  // The red sign over it.
  p.setPen(QPen(QColor(220, 0, 0), 2));
  // The black brush of the mark would otherwise fill the ring and hide the mark.
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
  // The ends lie about 6.4 from the centre (8, 8) and the ring's radius is 6.5, so the bar meets
  // the ring without sticking out.
  p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
  return image;
}

QImage Question() {
  QImage image = Blank(16, 16);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The centre lies up and left of the disc's own centre (8, 8), which gives a highlight there.
  // Beyond the radius of 9 the darker end colour continues.
  QRadialGradient disc(QPointF(6, 5), 9);
  disc.setColorAt(0, QColor(255, 250, 150));
  disc.setColorAt(1, QColor(230, 180, 0));
  p.setPen(QColor(150, 110, 0));
  p.setBrush(disc);
  p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(13);
  font.setBold(true);
  p.setFont(font);
  p.setPen(QColor(20, 40, 140));
  p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("?"));
  return image;
}

// A letter tile, as in word games.
void Tile(QPainter& p, const QRectF& r, const QString& letter, qreal angle) {
  p.save();
  // Moves the origin to the tile's centre before turning, so the tile turns in place; the box
  // below is therefore laid around (0, 0). Positive angles turn clockwise, and the corners of a
  // turned tile can reach outside r. The save and restore around it keep the turn from adding up
  // over the tiles.
  p.translate(r.center());
  p.rotate(angle);
  const QRectF box(-r.width() / 2, -r.height() / 2, r.width(), r.height());
  QLinearGradient wood(box.topLeft(), box.bottomRight());
  wood.setColorAt(0, QColor(252, 236, 190));
  wood.setColorAt(1, QColor(226, 196, 130));
  p.setPen(QPen(QColor(130, 90, 40), r.width() / 16));
  p.setBrush(wood);
  p.drawRoundedRect(box, r.width() / 7, r.width() / 7);
  QFont font(QStringLiteral("DejaVu Serif"));
  font.setBold(true);
  // Pen, corners and letter scale with the tile, so one routine serves both sizes: a 13-pixel tile
  // gets a 9-pixel letter and a 26-pixel one an 18-pixel letter.
  font.setPixelSize(static_cast<int>(r.height() * 0.7));
  p.setFont(font);
  p.setPen(QColor(60, 35, 10));
  p.drawText(box, Qt::AlignCenter, letter);
  p.restore();
}

// The bin ("laari") the letters fall into.
void Bin(QPainter& p, const QRectF& r) {
  QPainterPath bin;
  bin.moveTo(r.left(), r.top());
  bin.lineTo(r.right(), r.top());
  bin.lineTo(r.right() - r.width() * 0.1, r.bottom());
  bin.lineTo(r.left() + r.width() * 0.1, r.bottom());
  bin.closeSubpath();
  QLinearGradient wood(r.topLeft(), r.bottomLeft());
  wood.setColorAt(0, QColor(170, 105, 50));
  wood.setColorAt(1, QColor(110, 60, 25));
  p.setPen(QPen(QColor(70, 35, 10), r.width() / 30));
  p.setBrush(wood);
  p.drawPath(bin);
  p.setPen(QPen(QColor(90, 50, 20), r.width() / 50));
  for (int i = 1; i < 3; ++i) {
    const qreal y = r.top() + r.height() * i / 3;
    // The sides slope inwards by a tenth of the width, and the seams must end on them. For the
    // start-up picture's bin, 124 wide, the insets are about 4.1 and 8.3. The product is taken
    // before the division, so it stays fractional; i / 3 alone would be 0.
    const qreal inset = r.width() * 0.1 * i / 3;
    p.drawLine(QPointF(r.left() + inset, y), QPointF(r.right() - inset, y));
  }
}

QImage Icon() {
  QImage image = Blank(32, 32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  Tile(p, QRectF(3, 1, 13, 13), QStringLiteral("K"), -12);
  Tile(p, QRectF(15, 3, 13, 13), QStringLiteral("L"), 10);
  // Drawn last so that its front hides the lower edge of the tiles that reach below row 15.
  Bin(p, QRectF(1, 15, 30, 16));
  return image;
}

QImage Splash() {
  QImage image(340, 227, QImage::Format_ARGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  QLinearGradient sky(0, 0, 0, 227);
  sky.setColorAt(0, QColor(16, 38, 96));
  sky.setColorAt(1, QColor(32, 110, 140));
  // Covers the whole image with opaque colour, which is why this picture can start without the
  // clearing that Blank does.
  p.fillRect(image.rect(), sky);
  p.setPen(QPen(QColor(255, 255, 255, 90), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(0.5, 0.5, 339, 226));

  // The letters of the name tumbling into the bin.
  const QString letters = QStringLiteral("ANAGRAM");
  // One angle for each letter: a longer text needs more entries, or the loop reads past the end.
  const qreal angles[] = {-18, 12, -6, 20, -14, 8, -22};
  for (int i = 0; i < letters.size(); ++i) {
    // Four letters in the first row and the rest in a second, set 14 to the right and 34 lower,
    // with a drop of 0, 6 or 12 to look loose. Letter 5 gets x = 196 + 30 + 14 = 240 and y = 28 +
    // 34 + 12 = 74.
    const qreal x = 196 + (i % 4) * 30 + (i / 4) * 14;
    const qreal y = 28 + (i / 4) * 34 + ((i * 7) % 3) * 6;
    Tile(p, QRectF(x, y, 26, 26), letters.mid(i, 1), angles[i]);
  }
  Bin(p, QRectF(196, 112, 124, 64));

  QFont title(QStringLiteral("DejaVu Serif"));
  title.setBold(true);
  title.setPixelSize(34);
  p.setFont(title);
  // The title is drawn twice: first in half-transparent black, two pixels right and down, as a
  // shadow, then in yellow on top.
  p.setPen(QColor(0, 0, 0, 120));
  p.drawText(QPointF(20, 74), QStringLiteral("Kirjain"));
  p.drawText(QPointF(20, 112), QStringLiteral("laari"));
  p.setPen(QColor(255, 230, 150));
  p.drawText(QPointF(18, 72), QStringLiteral("Kirjain"));
  p.drawText(QPointF(18, 110), QStringLiteral("laari"));

  QFont small(QStringLiteral("DejaVu Sans"));
  small.setPixelSize(12);
  p.setFont(small);
  p.setPen(QColor(220, 235, 255));
  p.drawText(QPointF(20, 136), QStringLiteral("Anagrammien luoja"));
  p.drawText(QPointF(20, 152), QStringLiteral("versio 1.11"));

  small.setPixelSize(13);
  small.setBold(true);
  // The painter keeps its own copy of the font, so the new size and weight take effect only when
  // it is set again.
  p.setFont(small);
  p.setPen(Qt::white);
  p.drawText(QRectF(0, 190, 340, 24), Qt::AlignCenter, QStringLiteral("Ladataan sanoja..."));
  return image;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Must exist before any drawing, because Qt's fonts need the application object.
  QGuiApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
  SaveStrip(Floppy(), out + QStringLiteral("/tallenna.png"));
  SaveStrip(TwoSheets(), out + QStringLiteral("/kopioi.png"));
  SaveStrip(Printer(), out + QStringLiteral("/tulosta.png"));
  SaveStrip(Tools(), out + QStringLiteral("/asetukset.png"));
  SaveStrip(Prohibition(), out + QStringLiteral("/keskeyta.png"));
  SaveStrip(Question(), out + QStringLiteral("/ohjeet.png"));
  Icon().save(out + QStringLiteral("/kirjainlaari.png"));
  // The picture is opaque throughout, so dropping the alpha channel loses nothing. The icon keeps
  // its own for its transparent ground.
  Splash().convertToFormat(QImage::Format_RGB32).save(out + QStringLiteral("/splash.png"));
  std::puts("pictures drawn");
  return 0;
}

/*
 * Implements the picture box, which keeps one QImage and paints it at its top-left corner, along
 * with images drawn in code for the forms and buttons. load resolves a bare name against the
 * current directory on every call. It stores the image and name only after a successful read, so a
 * failure throws kit::Error and leaves the shown picture untouched. setPicture replaces the image
 * and clears the name.
 */
#include "kit/media/picture.h"

#include "kit/base/error.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace kit {

PictureBox::PictureBox(QWidget *parent) : QWidget(parent) {}

void PictureBox::setPicture(const QImage &picture)
{
    m_picture = picture;
    // A picture set in code has no file name, so fileName() reads empty afterwards.
    m_fileName.clear();
    update();
}

void PictureBox::load(const QString &bareName)
{
    // The name is resolved against the working directory at each call, so a later change of
    // directory changes which file loads.
    const QString path = QDir::current().absoluteFilePath(bareName);
    QString reason;
    QImage image;
    const QFileInfo info(path);
    // The reason names the first check that fails: the file is missing, is not a readable regular
    // file, or cannot be decoded. In the last case the reader's own error text is added.
    if (!info.exists()) {
        reason = QStringLiteral("ファイルが見つかりません。");
    } else if (!info.isFile() || !info.isReadable()) {
        reason = QStringLiteral("ファイルを読み取れません。");
    } else {
        QImageReader reader(path);
        image = reader.read();
        if (image.isNull())
            reason = QStringLiteral("画像として読み込めません（%1）。").arg(reader.errorString());
    }
    // The image is null in all three failure cases, and the throw happens before m_picture
    // changes.
    if (image.isNull())
        throw Error(QStringLiteral("ファイル %1 は開けません。 %2 ")
                        .arg(QDir::toNativeSeparators(path), reason));
    m_picture = image;
    m_fileName = bareName;
    update();
}

void PictureBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // There is no scaling, so a picture larger than the widget is clipped at the right and bottom.
    p.drawImage(0, 0, m_picture);
}

QImage blankPicture(int width, int height)
{
    // RGB32 has no alpha channel, and the white fill covers every pixel.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

QImage rabbitPicture()
{
    QImage image = blankPicture(81, 81);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor pink(255, 140, 180);
    const QColor innerPink(255, 200, 220);
    QPen outline(pink, 2.5);

    // Ears: long ovals with a pale pink inside.
    for (const qreal cx : {28.0, 53.0}) {
        p.setPen(outline);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(cx - 8, 3, 16, 40));
        p.setPen(Qt::NoPen);
        p.setBrush(innerPink);
        p.drawEllipse(QRectF(cx - 4, 9, 8, 28));
    }
    // Face.
    p.setPen(outline);
    p.setBrush(Qt::white);
    // The face is drawn after the ears, so it covers their lower ends: the ears reach y 43 and the
    // face starts at y 30.
    p.drawEllipse(QRectF(14, 30, 53, 46));
    // Eyes, nose, mouth and cheeks.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 40, 50));
    p.drawEllipse(QRectF(28, 46, 5, 6));
    p.drawEllipse(QRectF(48, 46, 5, 6));
    p.setBrush(pink);
    p.drawEllipse(QRectF(38, 56, 5, 4));
    p.setBrush(innerPink);
    p.drawEllipse(QRectF(20, 56, 8, 5));
    p.drawEllipse(QRectF(53, 56, 8, 5));
    QPainterPath mouth;
    mouth.moveTo(35, 62);
    mouth.quadTo(38, 66, 40.5, 61);
    mouth.quadTo(43, 66, 46, 62);
    p.setPen(QPen(pink, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(mouth);
    // The painter must release the image here, before the conversion below reads it.
    p.end();
    // Stored with the form as a 256-colour picture.
    return image.convertToFormat(QImage::Format_Indexed8).convertToFormat(QImage::Format_RGB32);
}

QImage printerPicture()
{
    // Unlike blankPicture, this image is ARGB32 filled with transparent, so the button's
    // background shows through.
    QImage image(33, 33, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor green(0, 150, 60);
    const QColor darkGreen(0, 90, 40);
    // The sheet going in at the back.
    p.setPen(QPen(QColor(110, 110, 110), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9.5, 2.5, 14, 12));
    // The printer's body, its paper slot and a lamp.
    p.setPen(QPen(darkGreen, 1.2));
    p.setBrush(green);
    p.drawRoundedRect(QRectF(2.5, 11.5, 28, 13), 2, 2);
    p.setBrush(darkGreen);
    p.drawRect(QRectF(7.5, 21.5, 18, 2));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 220, 0));
    p.drawEllipse(QRectF(25, 14, 3, 3));
    // The printed sheet coming out at the front, with lines of text.
    p.setPen(QPen(QColor(110, 110, 110), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(8.5, 22.5, 16, 9));
    p.setPen(QPen(QColor(80, 80, 80), 1));
    // Two text lines, 3 pixels apart, run from x 11 to 22, inside the printed sheet's 8.5 to 24.5
    // span.
    for (const qreal y : {25.5, 28.5})
        p.drawLine(QPointF(11, y), QPointF(22, y));
    p.end();
    return image;
}

QImage helpPicture()
{
    QImage image(33, 33, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 120), 1));
    p.setBrush(QColor(0, 70, 200));
    p.drawRoundedRect(QRectF(1.5, 1.5, 30, 30), 3, 3);
    // If the named font is absent, Qt substitutes another, and the 26-pixel size still keeps the
    // mark close to the 33-pixel height.
    QFont font(QStringLiteral("IPAGothic"));
    font.setPixelSize(26);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(255, 230, 0));
    // The mark is centred in the full 33 x 33 rectangle.
    p.drawText(QRectF(0, 0, 33, 33), Qt::AlignCenter, QStringLiteral("?"));
    p.end();
    return image;
}

} // namespace kit

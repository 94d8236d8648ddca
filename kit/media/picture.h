#pragma once
// The feedback picture box: shows one picture at its top-left corner and loads
// pictures by bare name from the working directory, every time anew.
#include <QImage>
#include <QWidget>

namespace kit {

class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget *parent = nullptr);

    void setPicture(const QImage &picture);
    const QImage &picture() const { return m_picture; }
    // The bare name of the file last loaded, empty for a picture set in code.
    const QString &fileName() const { return m_fileName; }

    // Loads the file from the working directory. A file that will not load
    // raises kit::Error "ファイル <full path> は開けません。 <reason> " and the
    // box keeps what it showed.
    void load(const QString &bareName);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QImage m_picture;
    QString m_fileName;
};

// A blank white picture of the given size.
QImage blankPicture(int width, int height);

// The picture stored with the forms of the programs that start with it: a
// white rabbit's face outlined in pink with pink ears, on a white ground,
// 81 x 81.
QImage rabbitPicture();

// The picture of the print buttons: a green printer with a sheet of paper,
// 33 x 33, on a transparent ground.
QImage printerPicture();

// The picture of the help buttons: a yellow question mark on a blue square,
// 33 x 33.
QImage helpPicture();

} // namespace kit

// Draws an SVG picture as a Windows icon file of several sizes, each a PNG
// inside the icon's directory: svg_to_ico IN.svg OUT.ico
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>
#include <cstdio>

// Draws the picture once for each size in a fixed list, keeps each drawing as PNG bytes in memory,
// then builds the whole icon in one byte array and writes it at the end. The directory precedes
// the images and holds their lengths and offsets, so the images are all made first. Exits with 2
// for a wrong number of arguments, 1 for an unreadable picture or a failed write, and 0 otherwise.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: svg_to_ico IN.svg OUT.ico\n");
        return 2;
    }
    QSvgRenderer picture{QString(argv[1])};
    if (!picture.isValid()) {
        std::fprintf(stderr, "svg_to_ico: %s is no SVG picture\n", argv[1]);
        return 1;
    }
    const int sizes[] = {16, 20, 24, 32, 40, 48, 64, 256};
    QList<QByteArray> images;
    for (int size : sizes) {
        QImage image(size, size, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        picture.render(&painter);
        painter.end();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        images.append(png);
    }
    // ICONDIR, then an ICONDIRENTRY for each image, then the images.
    QByteArray file;
    // Low byte first, whatever the host's byte order: 32 goes out as the bytes 32, 0.
    auto put16 = [&](quint16 v) { file.append(char(v & 0xff)).append(char(v >> 8)); };
    auto put32 = [&](quint32 v) { put16(quint16(v & 0xffff)); put16(quint16(v >> 16)); };
    put16(0);
    put16(1);
    put16(quint16(images.size()));
    // The first image follows the 6-byte header and the 16-byte entries: with eight sizes, at 6 +
    // 16 * 8 = 134.
    quint32 offset = 6 + 16 * quint32(images.size());
    for (int i = 0; i < images.size(); ++i) {
        const int size = sizes[i];
        // Width and height have one byte each, so 256 does not fit; the format reads 0 as 256.
        file.append(char(size >= 256 ? 0 : size)).append(char(size >= 256 ? 0 : size));
        file.append(char(0)).append(char(0));
        put16(1);
        put16(32);
        put32(quint32(images[i].size()));
        put32(offset);
        offset += quint32(images[i].size());
    }
    for (const QByteArray& png : images)
        file.append(png);
    QFile out(argv[2]);
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size()) {
        std::fprintf(stderr, "svg_to_ico: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

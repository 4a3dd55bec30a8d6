// SPDX-License-Identifier: MIT
// Build step: the program's icon in the hicolor sizes, as <out>/<n>x<n>/apps/<name>.png. A size the
// .ico draws itself is taken from it: its small frames are drawn for their size, not shrunk.
#include <QDir>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <cstdio>

// Writes one PNG per requested size, preferring a frame of exactly that size from the .ico and
// otherwise scaling the source picture. It returns 2 for bad arguments and 1 when a file cannot be
// read or written; sizes handled before an error stay on disk.
int main(int argc, char** argv) {
    if (argc < 6) {
        std::fputs("icon_sizes: <source.png> <source.ico> <out folder> <name> <size>...\n", stderr);
        return 2;
    }
    const QImage source(QString::fromLocal8Bit(argv[1]));
    if (source.isNull()) {
        std::fprintf(stderr, "icon_sizes: cannot read %s\n", argv[1]);
        return 1;
    }
    QHash<int, QImage> frames;
    QImageReader ico(QString::fromLocal8Bit(argv[2]), "ico");
    do {
        const QImage frame = ico.read();
        if (frame.isNull())
            break;
        // Frames are keyed by width, so only square ones are kept, and a later frame of the same
        // width replaces an earlier one.
        if (frame.width() == frame.height())
            frames.insert(frame.width(), frame);
    } while (ico.jumpToNextImage());
    if (frames.isEmpty()) {
        std::fprintf(stderr, "icon_sizes: cannot read %s\n", argv[2]);
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[3]));
    const QString name = QString::fromLocal8Bit(argv[4]);
    for (int i = 5; i < argc; ++i) {
        const int size = QString::fromLatin1(argv[i]).toInt();
        if (size <= 0)
            return 2;
        const QString folder = out.filePath(QStringLiteral("%1x%1/apps").arg(size));
        const QImage scaled =
            frames.value(size, source.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation))
                .convertToFormat(QImage::Format_ARGB32);
        if (!QDir().mkpath(folder) ||
            !scaled.save(QDir(folder).filePath(name + QStringLiteral(".png")), "PNG")) {
            std::fprintf(stderr, "icon_sizes: cannot write size %d\n", size);
            return 1;
        }
    }
    return 0;
}

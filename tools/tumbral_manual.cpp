// tumbral_manual: renders the user's manual (HTML source) to the PDF shipped beside the program,
// and the program's icon to a PNG for the desktop.
// Usage: tumbral_manual <source.html> <output.pdf>
//        tumbral_manual --icon <output.png> <size>
#include "ui/shell/uEmblem.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <QUrl>

#include <cstdio>
#include <cstdlib>

namespace {

// A transparent, premultiplied ARGB image keeps the area outside the emblem clear in the PNG and
// in the PDF.
QImage Emblem(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    PaintTumbralEmblem(painter, QRectF(0, 0, size, size), false);
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    // Icon mode needs exactly four arguments and PDF mode needs exactly three. Any other count
    // prints the usage and returns 2.
    const bool icon = argc == 4 && QByteArray(argv[1]) == "--icon";
    if (argc != 3 && !icon) {
        std::fprintf(stderr,
                     "usage: tumbral_manual <source.html> <output.pdf>\n"
                     "       tumbral_manual --icon <output.png> <size>\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    if (icon) {
        // atoi gives 0 for text that is not a number, so such a size fails the 16 to 1024 range
        // check along with sizes that are too big or too small.
        const int size = std::atoi(argv[3]);
        if (size < 16 || size > 1024
            || !Emblem(size).save(QString::fromLocal8Bit(argv[2]), "PNG")) {
            std::fprintf(stderr, "tumbral_manual: cannot write the icon %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "tumbral_manual: cannot read %s\n", argv[1]);
        return 1;
    }
    QTextDocument document;
    QFont font("DejaVu Sans");
    font.setPointSizeF(10.5);
    document.setDefaultFont(font);
    document.setDefaultStyleSheet("h1 { color: #2e5c8a; } h2 { color: #2e5c8a; margin-top: 18px; }"
                                  "pre { background-color: #f0f2f4; }");
    // HTML that refers to the name tumbral-emblem gets this 256 pixel image from the document's
    // resources.
    document.addResource(QTextDocument::ImageResource, QUrl("tumbral-emblem"), Emblem(256));
    document.setHtml(QString::fromUtf8(source.readAll()));

    const QString output = QString::fromLocal8Bit(argv[2]);
    {
        // The writer lives in its own block so it is destroyed, and the PDF finished, before the
        // file's size is checked.
        QPdfWriter writer(output);
        writer.setTitle("Tumbral - User's Manual");
        writer.setCreator("Tumbral");
        writer.setResolution(300);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                         QPageLayout::Portrait,
                                         QMarginsF(20, 20, 20, 20),
                                         QPageLayout::Millimeter));
        // print() breaks the document into pages of the writer's size and numbers them.
        document.print(&writer);
    }
    // The file is checked afterwards for existing and having some bytes, since print() itself
    // reports no error.
    QFile result(output);
    if (!result.exists() || result.size() == 0) {
        std::fprintf(stderr, "tumbral_manual: %s was not written\n", argv[2]);
        return 1;
    }
    return 0;
}

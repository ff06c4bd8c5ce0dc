// tumbral-cli draw: the key and pin-stack pictures rendered to PNG through the desktop canvas.
#include "cli.h"
#include "core/common/uFileNames.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uSystemType.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uQtPlatform.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <memory>
#include <system_error>

namespace {

struct TDrawArgs
{
    std::string path, key, lock, png;
};

// Renders the picture; false when the key or lock has nothing to draw yet.
bool Render(TTumbralFile& f, const TDrawArgs& a, bool byKey, QImage& picture)
{
    // Only the key or the lock is looked up, depending on byKey; the other stays null. The
    // rectangle starts at the 10-pixel margin and is read back after drawing.
    TSystemType& type = CliSystemType(f);
    const RKey* k = byKey ? CliKeyByNumber(f, a.key) : nullptr;
    const RLock* l = byKey ? nullptr : CliLockByNumber(f, a.lock);
    // The 1200x800 white canvas is the upper bound of the picture; the copy below crops it.
    QImage image(1200, 800, QImage::Format_ARGB32);
    image.fill(Qt::white);
    TRect r{10, 10, 0, 0};
    bool drawn;
    {
        // The painter lives in its own block so that painting has ended before the image is
        // copied.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QFont font = painter.font();
        font.setPixelSize(16);
        painter.setFont(font);
        TQtCanvas canvas(painter, image.width(), image.height(), 96);
        drawn = byKey ? type.DrawKey(canvas, k, r) : type.DrawLockPins(canvas, l, r);
    }
    // The picture is cropped to the drawn area plus a 10-pixel margin, capped at the canvas. For
    // example, r.right 500 and r.bottom 300 give a 510x310 picture.
    picture = image.copy(
        0, 0, std::min(image.width(), r.right + 10), std::min(image.height(), r.bottom + 10));
    return drawn;
}

int Draw(const TDrawArgs& a, bool byKey)
{
    // The output is checked against the project before Qt is started.
    CliCheckOutput(a.path, a.png);
    // Pictures need fonts but no display.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // argc and argv are static because QGuiApplication keeps referring to them for its whole
    // lifetime.
    static int argc = 1;
    static char name[] = "tumbral-cli";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QGuiApplication> app;
    // An application object that already exists is reused; one is created only when there is none.
    if (!QGuiApplication::instance())
        app = std::make_unique<QGuiApplication>(argc, argv);

    QImage picture;
    CliWithProject(a.path, TCliAccess::Read, [&](TTumbralFile& f) {
        if (!Render(f, a, byKey, picture))
            throw TTumbralException("Cli_NothingToDraw", {byKey ? a.key : a.lock});
        return 0;
    });
    // The PNG is encoded in memory first. A failed encode or write then raises Cli_CannotWrite,
    // and WriteFileReplacing is reached only with complete bytes.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG"))
        throw TTumbralException("Cli_CannotWrite", {a.png, "PNG"});
    try {
        WriteFileReplacing(a.png, bytes.toStdString());
    } catch (const std::system_error& e) {
        throw TTumbralException("Cli_CannotWrite", {a.png, e.code().message()});
    }
    return 0;
}

TCliRun DrawCommand(CLI::App& c)
{
    auto a = std::make_shared<TDrawArgs>();
    CliProjectFile(c, a->path);
    CLI::Option* key = c.add_option("--key", a->key, "the key to draw")->option_text("KEY");
    CLI::Option* lock = c.add_option("--lock", a->lock, "the lock whose pin stacks to draw")
                            ->option_text("LOCK")
                            ->excludes(key);
    c.add_option("--png", a->png, "the picture file to write")->option_text("OUT")->required();
    return [a, key, lock] {
        // --lock already excludes --key. This check also refuses the case where neither is given,
        // so exactly one of them is required.
        if (key->count() == lock->count())
            throw TUsageError("expected --key KEY or --lock LOCK");
        return Draw(*a, key->count() > 0);
    };
}

const TCliRegistrar regDraw("draw",
                            "Render the picture of a key (its cuts) or of a lock (its pin stacks) "
                            "to a PNG file.",
                            DrawCommand);

} // namespace

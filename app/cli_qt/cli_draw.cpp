// tumbral-cli draw: the key and pin-stack pictures rendered to PNG through the desktop canvas.
#include "cli.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uSystemType.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uQtPlatform.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <memory>

namespace {

TCliRegistrar regDraw(
    {"draw",
     "FILE --key KEY | --lock LOCK --png OUT",
     "Render the picture of a key (its cuts) or of a lock (its pin stacks) to a PNG file.",
     [](std::vector<std::string> args) {
         std::string key, lock, png;
         bool byKey = CliTakeOption(args, "--key", &key);
         bool byLock = CliTakeOption(args, "--lock", &lock);
         if (!CliTakeOption(args, "--png", &png) || args.size() != 1 || byKey == byLock)
             throw TUsageError("expected FILE --key KEY | --lock LOCK --png OUT");
         // Pictures need fonts but no display.
         if (!std::getenv("QT_QPA_PLATFORM"))
             setenv("QT_QPA_PLATFORM", "offscreen", 1);
         static int argc = 1;
         static char name[] = "tumbral-cli";
         static char* argv[] = {name, nullptr};
         std::unique_ptr<QGuiApplication> app;
         if (!QGuiApplication::instance())
             app = std::make_unique<QGuiApplication>(argc, argv);

         TTumbralFile& f = Global().ProjectFile();
         CliOpen(f, args[0]);
         TSystemType* type = f.GetSystemType();
         const RKey* k = byKey ? f.FindKeyByNumber(key) : nullptr;
         const RLock* l = byLock ? f.FindLockByNumber(lock) : nullptr;
         if (byKey && !k)
             throw TTumbralException("Cli_NoSuchKey", {key});
         if (byLock && !l)
             throw TTumbralException("Cli_NoSuchLock", {lock});

         QImage image(1200, 800, QImage::Format_ARGB32);
         image.fill(Qt::white);
         TRect r{10, 10, 0, 0};
         bool drawn;
         {
             QPainter painter(&image);
             painter.setRenderHint(QPainter::Antialiasing);
             QFont font = painter.font();
             font.setPixelSize(16);
             painter.setFont(font);
             TQtCanvas canvas(painter, image.width(), image.height(), 96);
             drawn = byKey ? type->DrawKey(canvas, k, r) : type->DrawLockPins(canvas, l, r);
         }
         f.Close();
         if (!drawn)
             throw TTumbralException("Cli_NothingToDraw", {byKey ? key : lock});
         QImage cut = image.copy(
             0, 0, std::min(image.width(), r.right + 10), std::min(image.height(), r.bottom + 10));
         if (!cut.save(QString::fromStdString(png), "PNG"))
             throw TTumbralException("Cli_CannotWrite", {png});
         return 0;
     }});

} // namespace

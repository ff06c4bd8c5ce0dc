#include "shell/ufrmTumbralMain.h"

#include "common/uTranslateWidgets.h"

TfrmTumbralMain::TfrmTumbralMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName("frmTumbralMain");
    resize(801, 572);
    setMinimumSize(750, 550);
    UpdateActions();
}

TfrmTumbralMain::~TfrmTumbralMain() = default;

void TfrmTumbralMain::UpdateActions()
{
    setWindowTitle(Tr("frmTumbralMain.Caption"));
}

#pragma once

#include <QMainWindow>

// The program's only top-level window.
class TfrmTumbralMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit TfrmTumbralMain(QWidget* parent = nullptr);
    ~TfrmTumbralMain() override;

    void UpdateActions();
};

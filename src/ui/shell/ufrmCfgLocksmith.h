#pragma once

#include "ui/common/ufrmTumbralBase.h"

#include <string>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The locksmith's own settings: the language of the program, the folder for projects, the
// business details the reports print and the prices and times every new job starts from.
class TfrmCfgLocksmith : public TfrmTumbralBase
{
    Q_OBJECT

public:
    explicit TfrmCfgLocksmith(QWidget* parent = nullptr);

    void TranslateForm() override;
    void ArrangeControls() override;

    // OK: checks the prices and minutes (a refused one turns red, the error box says why and the
    // window stays open), stores everything and switches the language at once.
    void Accept();
    // True when every price and number of minutes can be stored.
    bool CheckJobDefaults();

    QGroupBox* gbPreferences;
    QLabel* lblLanguage;
    QComboBox* cbxLanguage;
    QLabel* lblDefaultPath;
    QLineEdit* edtDefaultPath;
    QAction* actSelectDefaultPath;
    QGroupBox* gbLocksmithDetails;
    QLabel* lblCompanyName;
    QLineEdit* edtCompanyName;
    QLabel* lblPhoneNumber;
    QLineEdit* edtPhoneNumber;
    QLabel* lblSalesTaxNumber;
    QLineEdit* edtSalesTaxNumber;
    QLabel* lblEmail;
    QLineEdit* edtEmail;
    QLabel* lblWebPageUrl;
    QLineEdit* edtWebPageUrl;
    QLabel* lblPostalAddress;
    QPlainTextEdit* memPostalAddress;
    QLabel* lblPhysicalAddress;
    QPlainTextEdit* memPhysicalAddress;
    QGroupBox* gbJobDefaults;
    QLabel* lblKeyPrice;
    QLineEdit* edtKeyPrice;
    QLabel* lblLockPrice;
    QLineEdit* edtLockPrice;
    QLabel* lblLabourPrice;
    QLineEdit* edtLabourPrice;
    QLabel* lblCutMinutes;
    QLineEdit* edtCutMinutes;
    QLabel* lblPinMinutes;
    QLineEdit* edtPinMinutes;
    QLabel* lblFitMinutes;
    QLineEdit* edtFitMinutes;
    QWidget* _pnlControl;
    QPushButton* btnOk;
    QPushButton* btnAbort;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Load();
    void ChooseDefaultPath();
    // Marks a price or minutes box red when its text cannot be stored; true when it can.
    bool CheckJobDefault(QLineEdit* edit);

    bool m_arranging = false;
};

// Every open window of the program in the language just chosen.
void RetranslateOpenWindows();

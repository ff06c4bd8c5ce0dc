#pragma once

#include "ui/common/ufrmTumbralBase.h"

#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTimer;
class TTumbralFile;

// The General page: system and customer details, notes and the stamping choices, each box bound
// to one information value of the project and saved one second after the last change.
class TpgGeneral : public TfrmTumbralBase
{
    Q_OBJECT

public:
    explicit TpgGeneral(QWidget* parent = nullptr);
    ~TpgGeneral() override;

    void LoadFromProject();
    void SaveToProject();
    void UpdateStampingPreview();
    void ArrangeControls() override;

    // Runs a pending save now (the page is closing or someone reads the project).
    void FlushPendingSave();

    QTimer* SaveTimer() const { return tmrSaveChanges; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Changed();
    void SaveTimerFired();
    QLineEdit* AddEdit(QGroupBox* box, const char* name);
    QLabel* AddLabel(QWidget* parent, const char* name);

    QWidget* _pnlLeft = nullptr;
    QWidget* _pnlRight = nullptr;
    QGroupBox* gbSystemDetails = nullptr;
    QGroupBox* gbCustomerInformation = nullptr;
    QGroupBox* gbStamping = nullptr;
    QGroupBox* gbSystemNotes = nullptr;
    QLineEdit* edtSystemNumber = nullptr;
    QLineEdit* edtSystemName = nullptr;
    QLineEdit* edtCustomerName = nullptr;
    QLineEdit* edtEmail = nullptr;
    QLineEdit* edtPhoneNumber = nullptr;
    QLineEdit* edtContactPerson = nullptr;
    QComboBox* cmbKeyStamping = nullptr;
    QComboBox* cmbLockStamping = nullptr;
    QPlainTextEdit* memNotes = nullptr;
    QLabel* lblSystemNumber = nullptr;
    QLabel* lblSystemName = nullptr;
    QLabel* lblCustomerName = nullptr;
    QLabel* lblEmail = nullptr;
    QLabel* lblPhoneNumber = nullptr;
    QLabel* lblContactPerson = nullptr;
    QLabel* lblKeys = nullptr;
    QLabel* lblLocks = nullptr;
    QLabel* _lblKeyStamping = nullptr;
    QLabel* _lblLockStamping = nullptr;
    QTimer* tmrSaveChanges = nullptr;
    TTumbralFile* m_file = nullptr;
    std::weak_ptr<const void> m_fileAlive;
    // Box contents are being set from the project: no save.
    bool m_loading = false;
};

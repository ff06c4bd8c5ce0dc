#pragma once

#include <QDialog>

// The base of every window of the program but the main window: translated by component name,
// laid out in code once its captions are known, refreshed from the data it shows.
class TfrmTumbralBase : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmTumbralBase(QWidget* parent = nullptr);

    // Creates the form with no owner, shows it modally, destroys it, returns the modal result.
    template <class TForm, class... TArgs>
    static int Execute(TArgs&&... args)
    {
        TForm form(std::forward<TArgs>(args)...);
        return form.exec();
    }

    // Translates every caption of the form, then arranges the controls.
    virtual void TranslateForm();

    // Shows the current data and sets which controls are enabled.
    virtual void RefreshView() {}

    // Lays the controls out (translated captions change their widths).
    virtual void ArrangeControls() {}

protected:
    // Derived constructors end with this: it translates the form and shows its data (virtual
    // calls from the base constructor would not reach the derived class).
    void InitializeForm();

    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

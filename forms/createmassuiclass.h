#pragma once

class QDialog;

// TODO(form): widgets of the dialog are built in setupUi.
class CreateMassUIClass {
public:
    void setupUi(QDialog* dialog);
};

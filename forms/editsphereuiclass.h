#pragma once

class QDialog;

// TODO(form): widgets of the dialog are built in setupUi.
class EditSphereUIClass {
public:
    void setupUi(QDialog* dialog);
};

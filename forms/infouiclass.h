#pragma once

class QDialog;

// TODO(form): widgets of the dialog are built in setupUi.
class InfoUIClass {
public:
    void setupUi(QDialog* dialog);
};

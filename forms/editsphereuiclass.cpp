#include "forms/editsphereuiclass.h"

#include <QDialog>

void EditSphereUIClass::setupUi(QDialog* dialog) { dialog->setObjectName(QStringLiteral("EditSphereUIClass")); }

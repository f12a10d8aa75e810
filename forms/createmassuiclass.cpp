/*
 * Gives the dialog its object name and builds no widgets.
 */
#include "forms/createmassuiclass.h"

#include <QDialog>

void CreateMassUIClass::setupUi(QDialog* dialog) { dialog->setObjectName(QStringLiteral("CreateMassUIClass")); }

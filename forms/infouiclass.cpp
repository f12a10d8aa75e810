/*
 * Only names the dialog; setupUi adds no widgets or layout.
 */
#include "forms/infouiclass.h"

#include <QDialog>

void InfoUIClass::setupUi(QDialog* dialog) { dialog->setObjectName(QStringLiteral("InfoUIClass")); }

/*
 * Declares the holder of the sphere form. setupUi fills the public pointers, which stay null until
 * then and do not own the widgets, since the dialog does through Qt's parent chain.
 */
#pragma once

class QCheckBox;
class QDialog;
class QDoubleSpinBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// Form of the sphere editor: name, density, centre and radius with their units, the two
// marks, the colour swatch, Cancel and Apply.
class EditSphereUIClass {
public:
    // Call this once on an empty dialog before touching any member.
    void setupUi(QDialog* dialog);

    QVBoxLayout* verticalLayout = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* label = nullptr;
    QLineEdit* name = nullptr;
    QLabel* label_2 = nullptr;
    QDoubleSpinBox* density = nullptr;
    QLabel* densityu = nullptr;
    QLabel* label_3 = nullptr;
    QDoubleSpinBox* x = nullptr;
    QLabel* xu = nullptr;
    QLabel* label_4 = nullptr;
    QDoubleSpinBox* y = nullptr;
    QLabel* yu = nullptr;
    QLabel* label_5 = nullptr;
    QDoubleSpinBox* z = nullptr;
    QLabel* zu = nullptr;
    QLabel* label_6 = nullptr;
    QDoubleSpinBox* radius = nullptr;
    QLabel* radiusu = nullptr;
    QHBoxLayout* marksLayout = nullptr;
    QVBoxLayout* checksLayout = nullptr;
    QCheckBox* active = nullptr;
    QCheckBox* visible = nullptr;
    QPushButton* color = nullptr;
    QHBoxLayout* buttonLayout = nullptr;
    QPushButton* cancelbutton = nullptr;
    QPushButton* applybutton = nullptr;
};

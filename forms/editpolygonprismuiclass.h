/*
 * Declares the holder of the polygon prism form: setupUi creates the widgets, and the public
 * pointers give the dialog code direct access to them. The pointers start null and do not own the
 * widgets, which belong to the dialog through Qt's parent chain. Forward declarations keep Qt
 * headers out of files that include this one.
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
class QSplitter;
class QTableWidget;
class QVBoxLayout;
class QWidget;

// Form of the polygon prism editor: on the left the fields, marks, colour swatch and
// buttons; on the right the vertex table with its "+" button and the orientation note.
class EditPolygonPrismUIClass {
public:
    // Call this once on an empty dialog before using any member; calling it again builds a second
    // set of widgets and overwrites the pointers.
    void setupUi(QDialog* dialog);

    QVBoxLayout* dialogLayout = nullptr;
    QSplitter* splitter = nullptr;
    QWidget* leftWidget = nullptr;
    QVBoxLayout* leftLayout = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* label = nullptr;
    QLineEdit* name = nullptr;
    QLabel* label_2 = nullptr;
    QDoubleSpinBox* density = nullptr;
    QLabel* densityu = nullptr;
    QLabel* label_3 = nullptr;
    QLabel* label_4 = nullptr;
    // x, y and z here are the axis point, while the vertex table holds the x and z offsets
    // relative to it.
    QDoubleSpinBox* x = nullptr;
    QLabel* xu = nullptr;
    QLabel* label_5 = nullptr;
    QDoubleSpinBox* y = nullptr;
    QLabel* yu = nullptr;
    QLabel* label_6 = nullptr;
    QDoubleSpinBox* z = nullptr;
    QLabel* zu = nullptr;
    QLabel* label_7 = nullptr;
    QHBoxLayout* azimuthLayout = nullptr;
    QDoubleSpinBox* azimuth = nullptr;
    QPushButton* snapazimuth = nullptr;
    QLabel* azimuthu = nullptr;
    QHBoxLayout* marksLayout = nullptr;
    QVBoxLayout* checksLayout = nullptr;
    QCheckBox* active = nullptr;
    QCheckBox* visible = nullptr;
    QPushButton* color = nullptr;
    QHBoxLayout* buttonLayout = nullptr;
    QPushButton* cancelbutton = nullptr;
    QPushButton* applybutton = nullptr;
    QWidget* rightWidget = nullptr;
    QVBoxLayout* rightLayout = nullptr;
    QHBoxLayout* tableLayout = nullptr;
    QPushButton* addvertex = nullptr;
    QTableWidget* vertices = nullptr;
    QLabel* note = nullptr;
};

/*
 * Holds only the destructor definition of the abstract page-loading browser class.
 */
#include "dialogs/QXWebWindow.h"

QXWebWindow::~QXWebWindow() = default;

// Turns a form description into a live form.
#pragma once

#include "FormReader.h"

class TForm;

namespace Platform {

// Creates the controls of description on form's client area in the listed
// order, sets their properties and the form's, stores each control in the
// form's published property of the same name and binds events to the form's
// slots of the names given. Anything the description names that the form or
// a control does not have throws Exception.
void LoadForm(TForm& form, const TFormObject& description);

} // namespace Platform

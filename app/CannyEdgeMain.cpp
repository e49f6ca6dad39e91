/*
 * Applies the memory policy before TApplication exists, then runs the form inside one try block;
 * anything thrown that is not an Exception is replaced by an empty one, since ShowException is
 * handed an Exception.
 */
#include "CannyEdgeMain.h"

#include "Forms.h"
#include "MemoryPolicy.h"
#include "ProgramIcon.h"
#include "Unit1.h"

int CannyEdgeMain(const char* programPath) {
    SetWindowMemoryPolicy();
    TApplication application(programPath);
    SetProgramIdentity();
    try {
        Application->Initialize();
        Application->CreateForm(Form1);
        Application->Run();
    } catch (const Exception& error) {
        Application->ShowException(error);
    } catch (...) {
        try {
            throw Exception("");
        } catch (const Exception& error) {
            Application->ShowException(error);
        }
    }
    return 0;
}

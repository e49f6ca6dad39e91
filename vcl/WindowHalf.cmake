# Window half: the application object, the form and the controls on Qt 6 Widgets.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

add_library(vcl_window
    Application.cpp
    Buttons.cpp
    Buttons.h
    Controls.cpp
    Controls.h
    DirectoryListBox.cpp
    DriveComboBox.cpp
    ExtCtrls.cpp
    ExtCtrls.h
    FileCtrl.h
    FileListBox.cpp
    FormLoader.cpp
    FormLoader.h
    FormReader.cpp
    FormReader.h
    Folders.cpp
    Folders.h
    Font.cpp
    Forms.cpp
    Forms.h
    ListItemDelegate.cpp
    ListItemDelegate.h
)
set_target_properties(vcl_window PROPERTIES AUTOMOC ON)
target_include_directories(vcl_window PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(vcl_window PUBLIC vcl_graphics Qt6::Widgets PRIVATE canny_warnings)

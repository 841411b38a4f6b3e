# What keeps a fresh build short.
#
# Unity builds. App, kestrin_shared and each feature compile their sources
# (and the C++ that qmlcachegen makes of their QML) in batches, one translation unit per batch,
# so the headers and templates the files share are parsed and instantiated
# once per batch instead of once per file: a feature's files include most of
# the core (the provider state, the backend client, the local store's tables)
# and instantiate the same coroutine and JSON templates. Each file still
# reports its own warnings, and a name defined twice in one batch is an error,
# never a silent merge (billing's sources open `kestrin::billing`, so its
# batches read every header those sources use first; the stand-in's
# procedure files with private helpers of one name go to batches of their
# own). -DKESTRIN_UNITY=OFF builds them one by one.
#
# Moc output: every source whose header declares a Qt class ends with
# #include "moc_<header>.cpp", so the generated code compiles in the source's
# own batch, where the headers it needs are already parsed, instead of in a
# mocs_compilation file per library that parses them all again.
#
# Test programs are optimised for debugging and keep line tables only
# (kestrin_test_flags).
option(KESTRIN_UNITY "Compile the app's libraries in unity batches" ON)
set(KESTRIN_UNITY_BATCH 12 CACHE STRING "Files in one unity batch")

# GCC takes the files a batch includes for headers, and so warns about a
# class that holds a type of the file's own anonymous namespace (coroutine
# frames that capture one, for instance) as if the class were declared in a
# header. Built one by one the same files draw no such warning, so batches
# leave it out.
function(kestrin_unity target)
    if(KESTRIN_UNITY)
        set_target_properties(${target} PROPERTIES
            UNITY_BUILD ON
            UNITY_BUILD_BATCH_SIZE ${KESTRIN_UNITY_BATCH})
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
endfunction()

# Test programs: -Og -g1. A test's own code is a thin layer over App, which
# keeps the build type's optimisation and full debug information; compiled
# with -Og and line tables only, a failing test's backtrace still names
# functions, files and lines, and the 180 programs compile and link in far
# less time (about a third less for a typical test).
function(kestrin_test_flags target)
    target_compile_options(${target} PRIVATE "$<$<CONFIG:RelWithDebInfo>:-Og;-g1>")
    # Test cases name only the fields they set in designated initializers (an
    # injected fault, a row's columns); the rest keep their defaults.
    target_compile_options(${target} PRIVATE -Wno-missing-field-initializers)
endfunction()

# Debug information: line tables (-g1) unless asked for in full. A crash's
# backtrace still names functions, files and lines; what full information
# adds (variables and types for a debugger) costs about a quarter of the
# compile time of a source that instantiates the coroutine and JSON
# templates. Code generation is the same either way. Configure with
# -DKESTRIN_FULL_DEBUG_INFO=ON to step through locals in a debugger.
option(KESTRIN_FULL_DEBUG_INFO "Full debug information in RelWithDebInfo builds" OFF)
if(NOT KESTRIN_FULL_DEBUG_INFO)
    add_compile_options("$<$<CONFIG:RelWithDebInfo>:-g1>")
endif()

# Linker: gold (part of binutils, beside the default ld) links the libraries
# and the 180 test programs in about half the time, with the same result.
option(KESTRIN_GOLD "Link with gold" ON)
if(KESTRIN_GOLD)
    add_link_options(-fuse-ld=gold)
endif()

# Programs whose Qt classes are all declared in their one source file (each
# test, which ends with #include "<name>.moc"): moc reads just that file.
# AUTOMOC would follow every include of the file (Qt, QCoro, the app's
# headers) and first ask the compiler for its predefined macros, about two
# CPU-seconds a program, for the same output: the classes, their slots and
# properties are all in the file itself.
function(kestrin_moc_own_file target src)
    get_filename_component(_name ${src} NAME_WE)
    file(STRINGS ${src} _includes_moc REGEX "^#include \"${_name}\\.moc\"")
    if(NOT _includes_moc)
        return()
    endif()
    set(_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_moc)
    add_custom_command(OUTPUT ${_dir}/${_name}.moc
        COMMAND ${CMAKE_COMMAND} -E make_directory ${_dir}
        COMMAND Qt6::moc ${src} -o ${_dir}/${_name}.moc
        DEPENDS ${src} Qt6::moc
        COMMENT "moc ${_name}.cpp"
        VERBATIM)
    # No automatic moc nor uic (the tests have no forms): their generated
    # folder would come first on the include path, and a .moc left there by
    # an earlier build would hide this one.
    set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTOUIC OFF)
    target_sources(${target} PRIVATE ${_dir}/${_name}.moc)
    target_include_directories(${target} BEFORE PRIVATE ${_dir})
endfunction()

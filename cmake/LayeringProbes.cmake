# Probes of the layering. Each compiles one #include with the include paths of one target's own sources (its
# include root and those of every target it links). A test layering_<target>_hides_<what> passes when the probe
# fails for want of exactly that header; layering_<target>_sees_<what> is the control that must compile, so a
# broken probe cannot pass by failing for another reason. The probes are built only by their tests, one at a time.

function(quorvel_layering_probe target expect header)
  if(NOT TARGET ${target} OR NOT QUORVEL_BUILD_TESTS)
    return()
  endif()
  string(REGEX REPLACE "[^A-Za-z0-9]+" "_" _what ${header})
  string(REGEX REPLACE "^quorvel_" "" _short ${target})
  string(TOLOWER "${expect}" _verb)
  set(_probe layering_probe_${_short}_${_verb}_${_what})
  set(_source ${CMAKE_BINARY_DIR}/layering/${_probe}.cpp)
  file(WRITE ${_source}.in "#include \"${header}\"\n")
  configure_file(${_source}.in ${_source} COPYONLY)
  add_library(${_probe} OBJECT EXCLUDE_FROM_ALL ${_source})
  target_include_directories(${_probe} PRIVATE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${_probe} PRIVATE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
  set(_test layering_${_short}_${_verb}_${_what})
  add_test(NAME ${_test} COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target ${_probe})
  # One build at a time in the build folder.
  set_tests_properties(${_test} PROPERTIES RESOURCE_LOCK quorvel_build_folder)
  if(expect STREQUAL "HIDES")
    string(REPLACE "." "\\." _escaped ${header})
    set_tests_properties(${_test} PROPERTIES PASS_REGULAR_EXPRESSION
                                             "${_escaped}: No such file or directory|'${_escaped}' file not found")
  endif()
endfunction()

# The core cannot reach up: not into the recording layer, the tools, the test builder or any Qt target.
quorvel_layering_probe(quorvel_foundation HIDES "recording/edf/EDFFile.h")
quorvel_layering_probe(quorvel_foundation HIDES "tools/edf-inspect/EdfInspect.h")
quorvel_layering_probe(quorvel_foundation HIDES "foundation/gui/MultiCastTTabSheetValue.h")
quorvel_layering_probe(quorvel_os HIDES "foundation/Root.h")
# The removal shared by the writing module and LinePatcher links nothing; LinePatcher sees nothing else of ours.
quorvel_layering_probe(quorvel_names HIDES "foundation/Root.h")
quorvel_layering_probe(quorvel_line_patcher HIDES "foundation/Root.h")
# The reader stays independent of the test-side builder, and the recording core of its windows.
quorvel_layering_probe(quorvel_recording HIDES "edf-builder/EdfBuilder.h")
quorvel_layering_probe(quorvel_recording HIDES "recording/gui/FrmSequentialFiles.h")
# The demo-data tool builds on the test-side builder alone.
quorvel_layering_probe(quorvel_demo_data HIDES "recording/edf/EDFFile.h")
# The raster kit draws with Qt Gui alone: no widgets, no canvas of the window helpers; the library never sees
# the viewer.
quorvel_layering_probe(quorvel_raster HIDES "QWidget")
quorvel_layering_probe(quorvel_raster HIDES "foundation/gui/graphics/Canvas.h")
quorvel_layering_probe(quorvel_foundation_gui HIDES "viewer/display/panels/FGDrawPanel.h")
# The display stays below the shell and its main window.
quorvel_layering_probe(quorvel_display HIDES "viewer/shell/FindFiles.h")
quorvel_layering_probe(quorvel_display HIDES "viewer/shell/main/FrmQuorvelMain.h")
# The sample-to-pixel engine draws only through its own virtual calls: no Qt, no panel.
quorvel_layering_probe(quorvel_display_engine HIDES "QObject")
quorvel_layering_probe(quorvel_display_engine HIDES "viewer/display/panels/CustomDrawPanel.h")
# The display's helpers stay free of Qt and of the panels above them.
quorvel_layering_probe(quorvel_display_helpers HIDES "QWidget")
quorvel_layering_probe(quorvel_display_helpers HIDES "viewer/display/panels/FGDrawPanel.h")
# The report layer's core stays free of Qt, of its devices and of the recordings.
quorvel_layering_probe(quorvel_report HIDES "QObject")
quorvel_layering_probe(quorvel_report HIDES "platform/report/ReportRenderer.h")
quorvel_layering_probe(quorvel_report HIDES "recording/edf/EDFFile.h")
# The report computations stay free of Qt and of the display.
quorvel_layering_probe(quorvel_reports HIDES "QWidget")
quorvel_layering_probe(quorvel_reports HIDES "viewer/display/helpers/QVLib.h")
# The analyses' core stays free of Qt and writes its output files through the reader, never the test builder.
quorvel_layering_probe(quorvel_analyses HIDES "QWidget")
quorvel_layering_probe(quorvel_analyses HIDES "edf-builder/EdfBuilder.h")
# Controls: a target sees its own headers and those of the targets it links.
quorvel_layering_probe(quorvel_foundation SEES "foundation/Root.h")
quorvel_layering_probe(quorvel_line_patcher SEES "platform/names/RemoveIfStill.h")
quorvel_layering_probe(quorvel_recording SEES "foundation/Root.h")
quorvel_layering_probe(quorvel_recording_gui SEES "recording/edf/EDFFile.h")
quorvel_layering_probe(quorvel_display SEES "platform/raster/RasterBuffer.h")
quorvel_layering_probe(quorvel_shell SEES "foundation/gui/forms/FrmWait.h")
quorvel_layering_probe(quorvel_display_engine SEES "foundation/NumericHelpers.h")
quorvel_layering_probe(quorvel_display_helpers SEES "recording/annotations/EDFplusAnnotationList.h")
quorvel_layering_probe(quorvel_reports SEES "recording/annotations/EDFplusAnnotationListIterator.h")

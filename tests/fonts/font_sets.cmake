# The font sets the GUI tests measure texts in. Each is a fontconfig file
# (made from font_set.conf.in) that names only the fonts of one set, the
# ones a Debian machine resolves the dialogs' families to, so a test's
# verdict does not depend on the fonts the machine has:
#   dejavu      DejaVu Sans alone (fonts-dejavu-core)
#   liberation  Arial is Liberation Sans (fonts-liberation2)
#   nimbus      Arial is Nimbus Sans (fonts-urw-base35)
# A set named "<set>-<hint style>" has the fonts of <set>, hinted in that
# style as a user may choose it for the desktop (fontconfig's hintstyle, a
# match on the font as a user's fonts.conf has it). Full hinting rounds
# every glyph's advance to whole pixels: a text may need a pixel more or
# less than with the slight hinting the other sets have.
# Everything else is DejaVu Sans in every set. Every GUI test runs in the
# default set (the test main sets FONTCONFIG_FILE to it unless the
# environment names another); the tests that check how dialogs are laid
# out run in every set (ts_test's FONT_SET_TESTS).
set(TS_FONT_SETS dejavu dejavu-hintfull liberation nimbus)
set(TS_FONT_SET_DEFAULT liberation)
# A set may run only some of the layout tests (a --gtest_filter pattern):
# full hinting moves texts by a pixel at most, which only the checks of
# every page's texts can see.
set(TS_FONT_SET_TESTS_dejavu-hintfull
    "DialogTextsTest.BrioSetupAndSlopeDialogsAreLaidOutWholeOnEveryPage:*.EveryPageShowsItsTextsWhole:FontSetHinting.*")

# Per set: the family Arial resolves to, then the font folders.
set(ts_font_set_dejavu "DejaVu Sans" /usr/share/fonts/truetype/dejavu)
set(ts_font_set_liberation "Liberation Sans" /usr/share/fonts/truetype/dejavu
    /usr/share/fonts/truetype/liberation2)
set(ts_font_set_nimbus "Nimbus Sans" /usr/share/fonts/truetype/dejavu /usr/share/fonts/opentype/urw-base35)

foreach(TS_FONT_SET IN LISTS TS_FONT_SETS)
  set(fonts ${TS_FONT_SET})
  set(TS_FONT_SET_HINTING "")
  if(TS_FONT_SET MATCHES "^(.+)-(hint[a-z]+)$")
    set(fonts ${CMAKE_MATCH_1})
    string(CONCAT TS_FONT_SET_HINTING
      "  <!-- Hinted as the desktop is set to. -->\n"
      "  <match target=\"font\">\n"
      "    <edit name=\"hinting\" mode=\"assign\"><bool>true</bool></edit>\n"
      "    <edit name=\"hintstyle\" mode=\"assign\"><const>${CMAKE_MATCH_2}</const></edit>\n"
      "  </match>\n")
  endif()
  set(folders ${ts_font_set_${fonts}})
  list(POP_FRONT folders TS_FONT_SET_ARIAL)
  set(TS_FONT_SET_DIRS "")
  foreach(folder IN LISTS folders)
    string(APPEND TS_FONT_SET_DIRS "  <dir>${folder}</dir>\n")
  endforeach()
  set(TS_FONT_SET_CACHE ${CMAKE_CURRENT_BINARY_DIR}/fonts/cache)
  set(TS_FONT_SET_FILE_${TS_FONT_SET} ${CMAKE_CURRENT_BINARY_DIR}/fonts/${TS_FONT_SET}.conf)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/font_set.conf.in ${TS_FONT_SET_FILE_${TS_FONT_SET}} @ONLY)
endforeach()

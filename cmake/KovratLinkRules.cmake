# The order of the libraries, in one table that the build checks for every library: which library may use
# which. A library's own sources may include only the headers of the libraries it may use (and of what those
# may use in turn), and its target_link_libraries may name only those libraries and the outside libraries they
# bring. A backward include fails the build of the library that holds it; a backward link fails the configure.
#
# Sections: the table; the headers of Qt's modules; the checks (run once, after every folder is configured).
#
# kovrat_link_rule(<rule> TARGET <target> [HEADERS <folder>...] [MAY <rule>...] [ONLY <rule>=<regex>...]
#                  [OUTSIDE <imported target>...] [FORBID <regex>...])
#   HEADERS  the folders under src/ (or the repository, for the server) that hold the rule's headers
#   MAY      the rules whose libraries it may use, with everything those may use in turn
#   ONLY     a rule it may use only through the headers that match <regex> (not passed on to its users)
#   OUTSIDE  the outside libraries (Qt modules, OpenSSL, zlib, ...) it may link and include
#   FORBID   headers it may not include although its links would allow them
include_guard(GLOBAL)

set(KOVRAT_LINK_RULES "")

function(kovrat_link_rule rule)
  cmake_parse_arguments(ARG "" "TARGET" "HEADERS;MAY;ONLY;OUTSIDE;FORBID" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY KOVRAT_LINK_RULES ${rule})
  foreach(field TARGET HEADERS MAY ONLY OUTSIDE FORBID)
    set_property(GLOBAL PROPERTY KOVRAT_RULE_${rule}_${field} "${ARG_${field}}")
  endforeach()
endfunction()

# ---------------------------------------------------------------------------------------------------------
# The table
# ---------------------------------------------------------------------------------------------------------
# Files, the settings reader and the data folder stay out of the match model.
set(kovrat_model_io
  "^core/base/(safe_file|data_folder|config_document|signature_verifier)\\.h$"
  "^Q(File|Dir|FileInfo|SaveFile|TemporaryFile|StandardPaths|Settings|Resource|IODevice)$" "^(fstream|cstdio|stdio\\.h)$")

kovrat_link_rule(core_base TARGET kovrat_core_base HEADERS core/base OUTSIDE Qt6::Core OpenSSL::Crypto)
kovrat_link_rule(core_sim TARGET kovrat_core_sim HEADERS core/sim MAY core_base FORBID ${kovrat_model_io})
kovrat_link_rule(core_wire TARGET kovrat_core_wire HEADERS core/wire MAY core_sim)
kovrat_link_rule(core_view TARGET kovrat_core_view HEADERS core/view MAY core_sim core_wire)
kovrat_link_rule(core_bots TARGET kovrat_core_bots HEADERS core/bots MAY core_sim core_wire)
# QImage for the market's disc faces, QColor for the colours the catalogues hold.
kovrat_link_rule(core_catalog TARGET kovrat_core_catalog HEADERS core/catalog MAY core_base core_sim
                 OUTSIDE Qt6::Gui)
kovrat_link_rule(core_records TARGET kovrat_core_records HEADERS core/records MAY core_base core_sim
                 OUTSIDE Qt6::Gui)
# "core" in the rows below: every core library, through the one interface target.
kovrat_link_rule(core TARGET kovrat_core
                 MAY core_base core_sim core_wire core_view core_bots core_catalog core_records)
# The engine takes the log line and the monotonic clock from the base helpers.
kovrat_link_rule(engine TARGET kovrat_engine HEADERS engine MAY core_base
                 OUTSIDE Qt6::Gui Qt6::Widgets Qt6::OpenGL Qt6::OpenGLWidgets Qt6::Multimedia Qt6::Svg
                         PkgConfig::VORBISFILE)
# Qt Network for the one HTTP client; WebSockets, Multimedia (the microphone) and Opus for the voice stand-in.
# The protocol's lobby details, relay frames and token check: the stand-in's lobbies and its loopback relay.
kovrat_link_rule(platform TARGET kovrat_platform HEADERS platform MAY core
                 ONLY "protocol=^protocol/(lobby_details|relay_frame|connect_token_check)\\.h$"
                 OUTSIDE Qt6::Network Qt6::WebSockets Qt6::Multimedia PkgConfig::OPUS)
kovrat_link_rule(kit TARGET kovrat_kit HEADERS kit MAY core engine
                 ONLY "platform=^platform/([a-z_]+_)?display_facts\\.h$")
kovrat_link_rule(match TARGET kovrat_match HEADERS match MAY kit)
# zlib reads compact snapshot frames; ISA-L writes them on the server.
kovrat_link_rule(protocol TARGET kovrat_protocol HEADERS protocol core/protocol MAY core_wire core_catalog
                 OUTSIDE ZLIB::ZLIB PkgConfig::ISAL)
# zlib for the peer packet codec, which compresses every peer message.
kovrat_link_rule(online TARGET kovrat_online HEADERS online MAY core protocol platform
                 OUTSIDE Qt6::Network Qt6::WebSockets ZLIB::ZLIB)
kovrat_link_rule(services TARGET kovrat_services HEADERS services MAY core protocol platform online)
kovrat_link_rule(menu TARGET kovrat_menu HEADERS menu MAY kit match services)
kovrat_link_rule(market TARGET kovrat_market HEADERS market MAY kit match services)
# The shell and its pages are one library, above everything else.
kovrat_link_rule(shell TARGET kovrat_shell HEADERS shell pages
                 MAY core engine platform kit match protocol online services menu market)
kovrat_link_rule(app TARGET kovrat HEADERS app MAY shell)
# Qt Network under Qt HttpServer. The server hosts the online-services stand-in that its clients share: the
# stand-in's loopback relay, and nothing else of the platform stand-ins.
kovrat_link_rule(server TARGET kovrat_server_lib HEADERS server MAY core protocol
                 ONLY "platform=^platform/peer_relay\\.h$"
                 OUTSIDE Qt6::HttpServer Qt6::WebSockets Qt6::Sql Qt6::Network)
# The executable only reads its options and starts the server: it is held to the same order.
kovrat_link_rule(server_app TARGET kovrat-server MAY server)

# ---------------------------------------------------------------------------------------------------------
# The headers of the outside libraries: for Qt the module folder form (<QtGui/QColor>) and the classes of
# the module that the code here uses.
function(kovrat_outside_headers library)
  set_property(GLOBAL APPEND PROPERTY KOVRAT_OUTSIDE_LIBRARIES ${library})
  set_property(GLOBAL PROPERTY KOVRAT_HEADERS_${library} ${ARGN})
endfunction()
# ---------------------------------------------------------------------------------------------------------
kovrat_outside_headers(Qt6::Gui "^QtGui(/|$)"
  "^Q(Color|Image|ImageReader|ImageWriter|Pixmap|Painter|PainterPath|Pen|Brush|Font|FontDatabase|FontMetrics(F)?|GuiApplication|Screen|Icon|Vector[234]D|Matrix4x4|Quaternion|Transform|Polygon(F)?|(Linear|Radial|Conical)Gradient|Region|Cursor|KeyEvent|MouseEvent|TouchEvent|InputMethod|Window|Surface(Format)?|Offscreen(Surface)?|StaticText|TextLayout|TextOption|GlyphRun|RawFont|Clipboard|DesktopServices|Palette|Movie|PaintDevice|PaintEvent|ResizeEvent|ShowEvent|HideEvent|FocusEvent|WheelEvent|EnterEvent|CloseEvent|PointingDevice|EventPoint|RasterWindow|Validator|RegularExpressionValidator|IntValidator|StandardItemModel|TextDocument|SyntaxHighlighter)$")
kovrat_outside_headers(Qt6::Widgets "^QtWidgets(/|$)"
  "^Q(Widget|Application|Label|AbstractButton|PushButton|ToolButton|RadioButton|CheckBox|ButtonGroup|LineEdit|TextEdit|PlainTextEdit|TextBrowser|ScrollArea|AbstractScrollArea|ScrollBar|Scroller|ScrollerProperties|StackedWidget|StackedLayout|BoxLayout|[VH]BoxLayout|GridLayout|FormLayout|Layout|LayoutItem|SpacerItem|SizePolicy|Frame|Dialog|MessageBox|ComboBox|Slider|AbstractSlider|ProgressBar|SpinBox|GroupBox|TabWidget|TabBar|Splitter|ListWidget|ListView|TableWidget|TreeWidget|Menu|MainWindow|Style|StyleOption|StylePainter|ProxyStyle|CommonStyle|StyleFactory|GraphicsView|GraphicsScene|GraphicsEffect|GraphicsOpacityEffect|GraphicsDropShadowEffect|Gesture|TapGesture|SwipeGesture|PanGesture|GestureEvent|ToolTip|Completer|InputDialog|FileDialog|ColorDialog|Shortcut|KeySequenceEdit|Action)$")
kovrat_outside_headers(Qt6::OpenGL "^QtOpenGL(/|$)" "^QOpenGL[A-Za-z0-9_]*$")
kovrat_outside_headers(Qt6::OpenGLWidgets "^QtOpenGLWidgets(/|$)" "^QOpenGLWidget$")
kovrat_outside_headers(Qt6::Multimedia "^QtMultimedia(/|$)"
  "^Q(AudioSink|AudioSource|AudioFormat|AudioDevice|MediaDevices|SoundEffect|MediaPlayer|AudioOutput|AudioInput|AudioBuffer|AudioDecoder)$")
kovrat_outside_headers(Qt6::Svg "^QtSvg(/|$)" "^QSvg[A-Za-z]*$")
kovrat_outside_headers(Qt6::Network "^QtNetwork(/|$)"
  "^Q(NetworkAccessManager|NetworkReply|NetworkRequest|NetworkInterface|NetworkProxy|TcpSocket|TcpServer|UdpSocket|LocalSocket|LocalServer|HostAddress|HostInfo|AbstractSocket|Ssl[A-Za-z]*|HttpMultiPart|HttpPart|NetworkInformation)$")
kovrat_outside_headers(Qt6::WebSockets "^QtWebSockets(/|$)" "^QWebSocket[A-Za-z]*$")
kovrat_outside_headers(Qt6::Sql "^QtSql(/|$)" "^QSql[A-Za-z]*$")
kovrat_outside_headers(Qt6::HttpServer "^QtHttpServer(/|$)" "^Q(Abstract)?HttpServer[A-Za-z]*$")
kovrat_outside_headers(OpenSSL::Crypto "^openssl/")
kovrat_outside_headers(ZLIB::ZLIB "^zlib\\.h$")
kovrat_outside_headers(PkgConfig::ISAL "^isa-l/igzip_lib\\.h$")
kovrat_outside_headers(PkgConfig::VORBISFILE "^vorbis/")
kovrat_outside_headers(PkgConfig::OPUS "^opus/")

# ---------------------------------------------------------------------------------------------------------
# The checks
# ---------------------------------------------------------------------------------------------------------
function(_kovrat_rule_field rule field out)
  get_property(value GLOBAL PROPERTY KOVRAT_RULE_${rule}_${field})
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# Every rule `rule` reaches through MAY, itself included.
function(_kovrat_rule_closure rule out)
  set(seen ${rule})
  set(queue ${rule})
  while(queue)
    list(POP_FRONT queue current)
    _kovrat_rule_field(${current} MAY next)
    foreach(other IN LISTS next)
      if(NOT other IN_LIST seen)
        list(APPEND seen ${other})
        list(APPEND queue ${other})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(_kovrat_check_rule rule)
  _kovrat_rule_field(${rule} TARGET target)
  if(NOT TARGET ${target})
    return()
  endif()
  get_property(rules GLOBAL PROPERTY KOVRAT_LINK_RULES)
  _kovrat_rule_closure(${rule} reach)
  _kovrat_rule_field(${rule} ONLY only)

  # What it may name: the targets and outside libraries of every rule it reaches, and of its ONLY rules.
  set(allowed_targets "")
  set(allowed_outside "")
  foreach(other IN LISTS reach)
    _kovrat_rule_field(${other} TARGET other_target)
    _kovrat_rule_field(${other} OUTSIDE other_outside)
    list(APPEND allowed_targets ${other_target})
    list(APPEND allowed_outside ${other_outside})
  endforeach()
  set(allow_patterns "")
  foreach(entry IN LISTS only)
    string(REGEX MATCH "^([a-z_]+)=(.*)$" _ "${entry}")
    _kovrat_rule_field(${CMAKE_MATCH_1} TARGET only_target)
    list(APPEND allowed_targets ${only_target})
    list(APPEND allow_patterns "${CMAKE_MATCH_2}")
  endforeach()

  # The links: every library it names is one that it may use.
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
  else()
    get_target_property(links ${target} LINK_LIBRARIES)
  endif()
  set(bad_links "")
  foreach(link IN LISTS links)
    if(link MATCHES "^\\$<" OR link MATCHES "^Qt6::Core$" OR link IN_LIST allowed_targets
       OR link IN_LIST allowed_outside)
      continue()
    endif()
    if(TARGET ${link})
      get_target_property(link_type ${link} TYPE)
      # The objects of the library's own resources (qt_add_resources).
      if(link_type STREQUAL "OBJECT_LIBRARY" AND link MATCHES "^${target}_")
        continue()
      endif()
    endif()
    list(APPEND bad_links ${link})
  endforeach()
  if(bad_links)
    message(FATAL_ERROR "${target} links against the order of the libraries (cmake/KovratLinkRules.cmake): "
                        "${bad_links}")
  endif()

  if(type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()

  # The includes: the headers of every rule it does not reach, and of the outside libraries it may not link.
  set(patterns "")
  foreach(other IN LISTS rules)
    if(other IN_LIST reach)
      continue()
    endif()
    _kovrat_rule_field(${other} HEADERS folders)
    foreach(folder IN LISTS folders)
      list(APPEND patterns "^${folder}/")
    endforeach()
  endforeach()
  get_property(outside_libraries GLOBAL PROPERTY KOVRAT_OUTSIDE_LIBRARIES)
  foreach(outside IN LISTS outside_libraries)
    if(NOT outside IN_LIST allowed_outside)
      get_property(outside_patterns GLOBAL PROPERTY KOVRAT_HEADERS_${outside})
      list(APPEND patterns ${outside_patterns})
    endif()
  endforeach()
  _kovrat_rule_field(${rule} FORBID forbid)
  list(APPEND patterns ${forbid})

  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  list(FILTER sources INCLUDE REGEX "\\.(cpp|h)$")
  set(lines "")
  foreach(source IN LISTS sources)
    if(NOT IS_ABSOLUTE "${source}")
      set(source "${source_dir}/${source}")
    endif()
    string(APPEND lines "S ${source}\n")
  endforeach()
  foreach(pattern IN LISTS patterns)
    string(APPEND lines "P ${pattern}\n")
  endforeach()
  foreach(pattern IN LISTS allow_patterns)
    string(APPEND lines "A ${pattern}\n")
  endforeach()
  set(check_dir "${PROJECT_BINARY_DIR}/link_rules")
  set(list_file "${check_dir}/${target}.txt")
  file(CONFIGURE OUTPUT "${list_file}" CONTENT "${lines}" @ONLY)
  set(stamp "${check_dir}/${target}.stamp")
  set(absolute_sources "")
  foreach(source IN LISTS sources)
    if(NOT IS_ABSOLUTE "${source}")
      set(source "${source_dir}/${source}")
    endif()
    list(APPEND absolute_sources "${source}")
  endforeach()
  add_custom_command(OUTPUT "${stamp}"
    COMMAND "${CMAKE_COMMAND}" -DKOVRAT_CHECK_LIST=${list_file} -DKOVRAT_CHECK_STAMP=${stamp}
            -DKOVRAT_CHECK_TARGET=${target} -P "${PROJECT_SOURCE_DIR}/cmake/KovratIncludeCheck.cmake"
    DEPENDS ${absolute_sources} "${list_file}" "${PROJECT_SOURCE_DIR}/cmake/KovratIncludeCheck.cmake"
    COMMENT "Checking the includes of ${target}"
    VERBATIM)
  add_custom_target(${target}_include_check DEPENDS "${stamp}")
  add_dependencies(${target} ${target}_include_check)
endfunction()

function(_kovrat_check_link_rules)
  get_property(rules GLOBAL PROPERTY KOVRAT_LINK_RULES)
  foreach(rule IN LISTS rules)
    _kovrat_check_rule(${rule})
  endforeach()
endfunction()

# After every folder has made its targets and named their links.
cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL _kovrat_check_link_rules)

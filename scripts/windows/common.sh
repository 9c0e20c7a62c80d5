# Shared by scripts/build-windows.sh and scripts/test-windows.sh: the cross toolchain, the
# third-party libraries for mingw (built once into the cache) and the project's Windows build.
# Expects $repo to be the repository's root.

triplet=x86_64-w64-mingw32
mingw_root=/usr/$triplet
cache=${XDG_CACHE_HOME:-$HOME/.cache}/convert_csv/mingw
toolchain_file=$repo/cmake/mingw-w64-x86_64.cmake
build_dir=$repo/build-win
jobs=$(nproc)
# Debian's host Qt (moc, rcc, uic and their CMake packages) in the machine's multiarch folder.
host_cmake_dir=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)/cmake

toolchain_packages=(
  g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev yasm
  wine wine64 nsis dpkg-dev
  qt6-base-dev qt6-base-dev-tools
  cmake ninja-build xvfb xauth xdotool xclip x11-apps fonts-noto-cjk zip unzip python3
)

log() { echo "[windows] $*" >&2; }

# wait_until SECONDS WHAT COMMAND...: runs COMMAND every tenth of a second until it succeeds;
# fails saying what did not happen once SECONDS have gone by.
wait_until() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((${EPOCHREALTIME/./} + seconds * 1000000))
  until "$@"; do
    if ((${EPOCHREALTIME/./} >= deadline)); then
      echo "waited $seconds s in vain for $what" >&2
      return 1
    fi
    sleep 0.1
  done
}

as_root() {
  if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi
}

# Adds a deb-src entry for every Debian archive that the machine's apt sources name,
# with the same URIs, suites and keys, so that no archive host is written anywhere here.
ensure_deb_src() {
  local target=/etc/apt/sources.list.d/convert_csv-deb-src.sources
  [[ -f $target ]] && return 0
  if grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return 0
  fi
  local derived
  derived=$(
    {
      # One-line format: "deb [options] URI SUITE COMPONENT..."
      sed -nE 's/^deb (\[[^]]*\] )?([^ ]*debian[^ ]*) ([^ ]+) (.*)$/Types: deb-src\nURIs: \2\nSuites: \3\nComponents: \4\n/p' \
        /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true
      # deb822 format: copy each enabled stanza of a Debian archive as deb-src.
      for file in /etc/apt/sources.list.d/*.sources; do
        [[ -f $file ]] || continue
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
             /(^|\n)Types:[^\n]*deb/ && /(^|\n)URIs:[^\n]*debian/ && !/(^|\n)Enabled: *no/ {
               out = ""
               n = split($0, lines, "\n")
               for (i = 1; i <= n; i++) {
                 if (lines[i] ~ /^#/) continue
                 if (lines[i] ~ /^Types:/) lines[i] = "Types: deb-src"
                 out = out lines[i] "\n"
               }
               printf "%s\n", out
             }' "$file"
      done
    }
  )
  if [[ -z $derived ]]; then
    echo "no Debian archive found in the apt sources to derive a deb-src entry from" >&2
    return 1
  fi
  log "adding deb-src entries to $target"
  printf '%s\n' "$derived" | as_root tee "$target" >/dev/null
  as_root apt-get update -q
}

install_toolchain() {
  local missing=() package status
  for package in "${toolchain_packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ $status == "install ok installed" ]] || missing+=("$package")
  done
  if [[ ${#missing[@]} -gt 0 ]]; then
    log "installing: ${missing[*]}"
    as_root apt-get update -q
    DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
  ensure_deb_src
}

# The versions of a source package that apt knows, newest first.
source_versions() {
  apt-cache showsrc "$1" | sed -n 's/^Version: //p' | sort -u -r -V
}

# Unpacks a Debian source package (patches applied) into the cache once; prints its folder.
# The newest version that the archive serves wins (a mirror may list files it lacks).
fetch_source() {
  local name=$1 version target
  for target in "$cache/src/$name"-*/; do
    [[ -f $target/.complete ]] && { echo "${target%/}"; return 0; }
  done
  local scratch=$cache/src/.fetch-$name
  for version in $(source_versions "$name"); do
    rm -rf "$scratch" && mkdir -p "$scratch"
    log "fetching source package $name $version"
    if (cd "$scratch" && apt-get source -q "$name=$version" >&2); then
      target=$cache/src/$name-$version
      rm -rf "$target"
      mv "$(find "$scratch" -mindepth 1 -maxdepth 1 -type d | head -n 1)" "$target"
      rm -rf "$scratch"
      touch "$target/.complete"
      echo "$target"
      return 0
    fi
  done
  rm -rf "$scratch"
  echo "cannot fetch the source package $name (is there a deb-src entry?)" >&2
  return 1
}

# The install folder of a library: named by its source version and a hash of everything
# that shapes the build (flags, compiler, toolchain file).
library_prefix() {
  local name=$1 version=$2
  shift 2
  local key
  key=$({
    printf '%s\n' "$@"
    "$triplet-g++-posix" --version | head -n 1
    cat "$toolchain_file"
  } | sha256sum | cut -c1-12)
  echo "$cache/$name-$version-$key"
}

# A copy of the toolchain file in the cache, named by its content: a half-done build folder
# then refers to a file that is still there when the checkout has moved or gone.
cached_toolchain_file() {
  local key copy
  key=$(sha256sum "$toolchain_file" | cut -c1-12)
  copy=$cache/toolchain/mingw-w64-x86_64-$key.cmake
  if [[ ! -f $copy ]]; then
    mkdir -p "$(dirname "$copy")"
    cp "$toolchain_file" "$copy.tmp" && mv "$copy.tmp" "$copy"
  fi
  echo "$copy"
}

# lock_build PREFIX: takes the lock of a prefix's build, waiting while another run (a CI run
# beside a developer's build, say) builds the same library; unlock_build gives it back.
# The caller declares build_lock local.
lock_build() {
  mkdir -p "$cache/build"
  exec {build_lock}>"$cache/build/$(basename "$1").lock"
  if ! flock -n "$build_lock"; then
    log "waiting for another run that builds $(basename "$1")"
    flock "$build_lock"
  fi
}

unlock_build() {
  exec {build_lock}>&-
}

# Configures, builds and installs a CMake project for mingw into its cached prefix; prints
# the prefix. A prefix is complete once it holds .complete.
cmake_library() {
  local name=$1 source_dir=$2 version=$3
  shift 3
  local prefix
  prefix=$(library_prefix "$name" "$version" "$@")
  local build_lock=
  [[ -f $prefix/.complete ]] || lock_build "$prefix"
  if [[ ! -f $prefix/.complete ]]; then
    # A build folder that an earlier run left half done (its key is the same) is taken up again.
    local build=$cache/build/$(basename "$prefix") toolchain
    toolchain=$(cached_toolchain_file)
    rm -rf "$prefix"
    log "building $name $version for mingw into $prefix"
    nice -n 19 cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >&2
    nice -n 19 cmake --build "$build" -j "$jobs" >&2
    nice -n 19 cmake --install "$build" >&2
    rm -rf "$build"
    touch "$prefix/.complete"
  fi
  [[ -z $build_lock ]] || unlock_build
  echo "$prefix"
}

expat_prefix() {
  local source
  source=$(fetch_source expat)
  # Debian's patches test "#if XML_DTD == 1", which the CMake template leaves without a value.
  sed -i 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/; s/^#cmakedefine XML_NS$/#cmakedefine XML_NS 1/' \
    "$source/expat/expat_config.h.cmake"
  cmake_library expat "$source/expat" "$(basename "$source" | sed 's/^expat-//')" \
    -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF \
    -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_FUZZERS=OFF
}

libzip_prefix() {
  local source prefix
  source=$(fetch_source libzip)
  prefix=$(cmake_library libzip "$source" "$(basename "$source" | sed 's/^libzip-//')" \
    -DBUILD_SHARED_LIBS=OFF -DZLIB_USE_STATIC_LIBS=ON \
    -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF \
    -DENABLE_WINDOWS_CRYPTO=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF)
  # A static libzip: its users need ZIP_STATIC (no dllimport) and its own dependencies.
  local pc=$prefix/lib/pkgconfig/libzip.pc
  grep -q ZIP_STATIC "$pc" || sed -i 's/^Cflags: .*/& -DZIP_STATIC/; s/^Libs: .*/& -lz -ladvapi32/' "$pc"
  echo "$prefix"
}

googletest_prefix() {
  local source
  source=$(fetch_source googletest)
  cmake_library googletest "$source" "$(basename "$source" | sed 's/^googletest-//')" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_force_shared_crt=OFF
}

# Static nettle (hashes and ARC4 for the .xls reader): without its public-key half, which needs
# GMP, and in plain C (its assembler wants m4).
nettle_prefix() {
  local source version prefix
  source=$(fetch_source nettle)
  version=$(basename "$source" | sed 's/^nettle-//')
  local flags=(--host="$triplet" --disable-shared --enable-static --disable-public-key
    --disable-documentation --disable-openssl --disable-fat --disable-gcov
    --disable-assembler)
  prefix=$(library_prefix nettle "$version" "${flags[@]}")
  local build_lock=
  [[ -f $prefix/.complete ]] || lock_build "$prefix"
  if [[ ! -f $prefix/.complete ]]; then
    local build=$cache/build/$(basename "$prefix")
    rm -rf "$prefix" "$build" && mkdir -p "$build"
    log "building nettle $version for mingw into $prefix"
    # Debian's patches leave aclocal.m4 newer than config.h.in: not a reason to run autoheader.
    local make_flags=(AUTOCONF=: AUTOHEADER=:)
    (cd "$build" && nice -n 19 "$source/configure" --prefix="$prefix" --libdir="$prefix/lib" "${flags[@]}" \
      && nice -n 19 make -j "$jobs" "${make_flags[@]}" && make install "${make_flags[@]}") >&2
    rm -rf "$build"
    touch "$prefix/.complete"
  fi
  [[ -z $build_lock ]] || unlock_build
  echo "$prefix"
}

# Static gumbo (the HTML5 parser of the web-page reader). The archive does not serve the
# gumbo-parser source package, so its sources come from the package that carries them:
# ruby-nokogiri's fork of gumbo 0.10.1 (gumbo-parser/src, Apache-2.0; no custom allocator,
# gumbo_destroy_output takes the output alone). Plain C99 with its generated tables in the
# tarball, compiled directly.
gumbo_prefix() {
  local source version prefix
  source=$(fetch_source ruby-nokogiri)
  version=$(basename "$source" | sed 's/^ruby-nokogiri-//')
  local flags=(-std=gnu99 -O2 -DNDEBUG)
  prefix=$(library_prefix gumbo-nokogiri "$version" "${flags[@]}")
  local build_lock=
  [[ -f $prefix/.complete ]] || lock_build "$prefix"
  if [[ ! -f $prefix/.complete ]]; then
    local build=$cache/build/$(basename "$prefix") file
    rm -rf "$prefix" "$build" && mkdir -p "$build" "$prefix/lib/pkgconfig" "$prefix/include"
    log "building gumbo (ruby-nokogiri $version) for mingw into $prefix"
    for file in "$source"/gumbo-parser/src/*.c; do
      nice -n 19 "$triplet-gcc-posix" "${flags[@]}" -I"$source/gumbo-parser/src" -c "$file" \
        -o "$build/$(basename "${file%.c}").o" >&2
    done
    "$triplet-ar" rcs "$prefix/lib/libgumbo.a" "$build"/*.o
    cp "$source/gumbo-parser/src/gumbo.h" "$prefix/include/"
    printf '%s\n' "prefix=$prefix" 'Name: gumbo' 'Description: HTML5 parser' "Version: ${version%%+*}" \
      'Cflags: -I${prefix}/include' 'Libs: -L${prefix}/lib -lgumbo' >"$prefix/lib/pkgconfig/gumbo.pc"
    rm -rf "$build"
    touch "$prefix/.complete"
  fi
  [[ -z $build_lock ]] || unlock_build
  echo "$prefix"
}

# gumbo's licence as its source package gives it: the Apache-2.0 section of ruby-nokogiri's
# list of the dependencies it carries.
gumbo_licence() {
  awk '/^### /{ on = /^### libgumbo and nokogumbo$/ } on' "$(fetch_source ruby-nokogiri)/LICENSE-DEPENDENCIES.md"
}

# Static ISA-L (the .xlsx reader's inflater), its deflate and CRC units alone. Its plain
# makefile knows mingw and needs no autotools; for win64 objects it takes yasm (nasm lacks
# the Windows features it wants). Without its programs, it needs no threads.
isal_prefix() {
  local source version prefix
  source=$(fetch_source libisal)
  version=$(basename "$source" | sed 's/^libisal-//')
  local flags=(arch=mingw units=igzip have_threads=n CC="$triplet-gcc-posix" AR="$triplet-ar" AS=yasm)
  prefix=$(library_prefix isal "$version" "${flags[@]}")
  local build_lock=
  [[ -f $prefix/.complete ]] || lock_build "$prefix"
  if [[ ! -f $prefix/.complete ]]; then
    local build=$cache/build/$(basename "$prefix")
    rm -rf "$prefix" "$build" && mkdir -p "$build" "$prefix/lib/pkgconfig" "$prefix/include/isa-l"
    log "building ISA-L $version for mingw into $prefix"
    # The makefile builds in its source folder: a copy keeps the cached sources clean.
    cp -a "$source/." "$build/"
    (cd "$build" && nice -n 19 make -f Makefile.unx -j "$jobs" "${flags[@]}" lib) >&2
    cp "$build/bin/isa-l.a" "$prefix/lib/libisal.a"
    cp "$build"/include/{igzip_lib,crc,types}.h "$prefix/include/isa-l/"
    printf '%s\n' "prefix=$prefix" 'Name: libisal' 'Description: ISA-L (deflate and CRC)' \
      "Version: ${version%%-*}" 'Cflags: -I${prefix}/include' 'Libs: -L${prefix}/lib -lisal' \
      >"$prefix/lib/pkgconfig/libisal.pc"
    rm -rf "$build"
    touch "$prefix/.complete"
  fi
  [[ -z $build_lock ]] || unlock_build
  echo "$prefix"
}

# Hook for one more library (e.g. a crypto library that a reader comes to need): add a
# NAME_prefix function like the ones above and name it here.
extra_libraries=(nettle gumbo isal)

build_libraries() {
  expat_prefix >/dev/null
  libzip_prefix >/dev/null
  googletest_prefix >/dev/null
  local library
  for library in "${extra_libraries[@]}"; do "${library}_prefix" >/dev/null; done
}

# qtbase with only what the window needs, shared (Qt as DLLs honours its LGPL most simply):
# Core, Gui, Widgets, the Windows platform plugin and the windowsvista style. Every module,
# plugin and bundled library it leaves out is build time that CI would otherwise spend.
# Its bundled third-party code where Debian has no mingw build, and Debian's host tools.
qt_flags=(
  -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_cmake_dir"
  # Turning OpenGL off through FEATURE_opengl breaks the Windows platform plugin of 6.4.2.
  -DINPUT_opengl=no
  -DFEATURE_dbus=OFF -DFEATURE_vulkan=OFF -DFEATURE_network=OFF -DFEATURE_sql=OFF
  -DFEATURE_printsupport=OFF -DFEATURE_testlib=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
  -DFEATURE_zstd=OFF -DFEATURE_icu=OFF -DFEATURE_pkg_config=OFF
  # Debian's source drops the wintab headers that tablet events need.
  -DFEATURE_tabletevent=OFF
  # Direct 2D stays for the DirectWrite font engine; 1.1 alone builds the direct2d platform plugin.
  -DFEATURE_direct2d1_1=OFF
  # Windows draws text through DirectWrite: no FreeType (nor the offscreen plugin that needs it).
  -DFEATURE_freetype=OFF
  # The window shows no images: no JPEG, GIF or ICO plugin (the icon is a Windows resource).
  -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_ico=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_png=OFF -DFEATURE_system_doubleconversion=OFF
)

# The Qt prefix, built first if need be; with --cached only printed when complete.
qt_prefix() {
  local source version host_version
  source=$(fetch_source qt6-base)
  version=$(basename "$source" | sed 's/^qt6-base-//')
  host_version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
  # The host tools' version only keys the cache: they must match the sources.
  local flags=("${qt_flags[@]}" -DCONVERT_CSV_QT_HOST_TOOLS="$host_version")
  if [[ ${1:-} == --cached ]]; then
    local prefix
    prefix=$(library_prefix qtbase "$version" "${flags[@]}")
    [[ -f $prefix/.complete ]] && echo "$prefix"
    return 0
  fi
  cmake_library qtbase "$source" "$version" "${flags[@]}"
}

qt_cached() {
  [[ -n $(qt_prefix --cached) ]]
}

build_qt() {
  local started=$SECONDS
  qt_prefix >/dev/null
  log "Qt ready after $((SECONDS - started)) s"
}

# Where CMake and pkg-config look for the cross-built libraries.
use_libraries() {
  local prefixes=("$@")
  CONVERT_CSV_MINGW_PREFIXES=$(IFS=';'; echo "${prefixes[*]}")
  export CONVERT_CSV_MINGW_PREFIXES
  local pc_dirs=() prefix
  for prefix in "${prefixes[@]}"; do pc_dirs+=("$prefix/lib/pkgconfig"); done
  PKG_CONFIG_LIBDIR=$(IFS=':'; echo "${pc_dirs[*]}")
  export PKG_CONFIG_LIBDIR
}

# cli: the command-line program and the Qt-free test programs, linked statically (build-win/).
# gui: the window program against Qt's DLLs, sharing their mingw runtime (build-win-gui/).
# Both are configured from the project's presets (windows-cli, windows-gui).
build_project() {
  local part=$1 started=$SECONDS
  local prefixes=("$(expat_prefix)" "$(libzip_prefix)")
  local options=()
  if [[ $part == cli ]]; then
    prefixes+=("$(googletest_prefix)")
  else
    prefixes+=("$(qt_prefix)")
    options+=(-DQT_HOST_PATH_CMAKE_DIR="$host_cmake_dir")
  fi
  local library
  for library in "${extra_libraries[@]}"; do prefixes+=("$("${library}_prefix")"); done
  use_libraries "${prefixes[@]}"
  command -v ccache >/dev/null && options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$repo}
  (cd "$repo" && nice cmake --preset "windows-$part" "${options[@]}" >/dev/null \
    && nice cmake --build --preset "windows-$part")
  log "$part built in $((SECONDS - started)) s"
}

# "1.00" from the project's VERSION 1.0, as the executables' version information shows it.
release_version() {
  local major minor
  read -r major minor < <(sed -nE 's/^project\(convert_csv VERSION ([0-9]+)\.([0-9]+).*/\1 \2/p' "$repo/CMakeLists.txt")
  printf '%d.%02d' "$major" "$minor"
}

# What Windows itself brings: a shipped file may import these and nothing else from outside.
system_dll_pattern='^(api-ms-win-.*|ext-ms-.*|kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|msvcrt|ntdll|ws2_32|imm32|winmm|version|uxtheme|dwmapi|shlwapi|comdlg32|comctl32|wtsapi32|setupapi|userenv|netapi32|mpr|crypt32|bcrypt|authz|d3d9|d3d11|d3d12|dxgi|dwrite|d2d1|dcomp|shcore|uiautomationcore|winspool\.drv|secur32|rpcrt4|powrprof|dnsapi|iphlpapi)\.dll$'

# Every DLL that a shipped .exe or .dll imports is a system DLL or ships beside it.
check_imports() {
  local stage=$1 file dll ok=true
  local shipped
  shipped=$(find "$stage" -iname '*.dll' -printf '%f\n' | tr '[:upper:]' '[:lower:]')
  while IFS= read -r -d '' file; do
    while read -r dll; do
      dll=$(tr '[:upper:]' '[:lower:]' <<<"$dll")
      if ! grep -qE "$system_dll_pattern" <<<"$dll" && ! grep -qxF "$dll" <<<"$shipped"; then
        echo "release check: ${file#"$stage"/} imports $dll, which is neither a Windows DLL nor shipped" >&2
        ok=false
      fi
    done < <("$triplet-objdump" -p "$file" | sed -n 's/^\s*DLL Name: //p')
  done < <(find "$stage" \( -iname '*.exe' -o -iname '*.dll' \) -print0)
  $ok && log "release check: every import is a Windows DLL or shipped"
  $ok
}

# Each shipped program carries its manifest (UTF-8 code page, long paths, per-monitor DPI)
# and the version information that Explorer shows.
check_resources() {
  local version=$1
  shift
  python3 - "$version" "$@" <<'PY' || return 1
import sys
from pathlib import Path

version = sys.argv[1]
wanted = [b"<activeCodePage", b"PerMonitorV2", b"<longPathAware"]
wanted += [text.encode("utf-16-le") for text in ("ProductName", "ProductVersion", version)]
ok = True
for name in sys.argv[2:]:
    data = Path(name).read_bytes()
    for piece in wanted:
        if piece not in data:
            print(f"release check: {Path(name).name} lacks {piece!r}", file=sys.stderr)
            ok = False
sys.exit(0 if ok else 1)
PY
  log "release check: manifests and version information in place"
}

# The folder that the zip holds, as make_release stages it.
release_folder() {
  echo "$build_dir/release/convert_csv-$(release_version)"
}

# The zip (a folder to unzip and double-click) and the per-user installer, in dist/.
make_release() {
  local started=$SECONDS version qt qt_source stage name
  version=$(release_version)
  qt=$(qt_prefix)
  qt_source=$(fetch_source qt6-base)
  stage=$(release_folder)
  name=$(basename "$stage")
  rm -rf "$build_dir/release" && mkdir -p "$stage"/{platforms,styles,licenses}

  "$triplet-strip" -o "$stage/convert_csv.exe" "$build_dir-gui/convert_csv.exe"
  "$triplet-strip" -o "$stage/convert_csv_cli.exe" "$build_dir/convert_csv_cli.exe"
  # Qt as DLLs (its LGPL asks that they can be swapped), with the mingw runtime they need.
  local dll
  for dll in Qt6Core Qt6Gui Qt6Widgets; do "$triplet-strip" -o "$stage/$dll.dll" "$qt/bin/$dll.dll"; done
  "$triplet-strip" -o "$stage/platforms/qwindows.dll" "$qt/plugins/platforms/qwindows.dll"
  "$triplet-strip" -o "$stage/styles/qwindowsvistastyle.dll" "$qt/plugins/styles/qwindowsvistastyle.dll"
  local runtime_dir
  runtime_dir=$(dirname "$("$triplet-g++-posix" -print-libgcc-file-name)")
  for dll in "$runtime_dir/libstdc++-6.dll" "$runtime_dir/libgcc_s_seh-1.dll" "$mingw_root/lib/libwinpthread-1.dll"; do
    "$triplet-strip" -o "$stage/$(basename "$dll")" "$dll"
  done

  sed "s/@VERSION@/$version/" "$repo/scripts/windows/README.txt" | sed 's/$/\r/' >"$stage/README.txt"
  cp "$qt_source/LICENSES/"*.txt "$stage/licenses/"
  cp "$(fetch_source expat)/expat/COPYING" "$stage/licenses/expat.txt"
  cp "$(fetch_source libzip)/LICENSE" "$stage/licenses/libzip.txt"
  cp "$(fetch_source nettle)/COPYING.LESSERv3" "$stage/licenses/nettle.txt"
  gumbo_licence >"$stage/licenses/gumbo.txt"
  cp "$(fetch_source libisal)/LICENSE" "$stage/licenses/isa-l.txt"
  cp /usr/share/doc/libz-mingw-w64/copyright "$stage/licenses/zlib.txt"
  cp /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/licenses/gcc-runtime.txt"
  cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$stage/licenses/mingw-w64.txt"

  check_imports "$stage"
  check_resources "$version" "$stage/convert_csv.exe" "$stage/convert_csv_cli.exe"

  mkdir -p "$repo/dist"
  local zip_file=$repo/dist/$name-win64.zip setup_file=$repo/dist/$name-win64-setup.exe
  rm -f "$zip_file" "$setup_file"
  (cd "$build_dir/release" && zip -q -r -9 "$zip_file" "$name")
  makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DICON="$repo/resources/windows/convert_csv.ico" \
    -DOUTFILE="$setup_file" "$repo/scripts/windows/installer.nsi" >&2
  log "release made in $((SECONDS - started)) s: $(du -h "$zip_file" | cut -f1) zip, $(du -h "$setup_file" | cut -f1) installer"
}

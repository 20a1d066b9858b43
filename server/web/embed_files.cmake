# Writes the templates and static files into C++ (run at build time by the
# web layer's custom command):
#   cmake -DTEMPLATES=a.mustache;… -DSTATIC_FILES=b.js;… -DDOCUMENTS=c.json;… -DHEADER=… -DSOURCE=…
#         -P embed_files.cmake
# HEADER gets the Template enum (one value per template, named as its file
# without .mustache), SOURCE the bytes and SHA-256 of every file.

function(embedded_literal path out_var)
  file(READ "${path}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
  # Lines of 64 bytes, so that no one line of the source is very long.
  string(REGEX REPLACE "((\\\\x[0-9a-f][0-9a-f]){64})" "\\1\"\n    \"" escaped "${escaped}")
  set(${out_var} "\"${escaped}\"" PARENT_SCOPE)
endfunction()

set(enum "")
set(data "")
set(template_table "")
set(static_table "")
set(document_table "")
set(n 0)
foreach(path ${TEMPLATES})
  get_filename_component(file_name "${path}" NAME)
  get_filename_component(stem "${path}" NAME_WE)
  embedded_literal("${path}" literal)
  file(SHA256 "${path}" sha)
  string(APPEND enum "    ${stem},\n")
  string(APPEND data "constexpr char file_${n}[] =\n    ${literal};\n")
  string(APPEND template_table "    {\"${file_name}\", {file_${n}, sizeof file_${n} - 1}, \"${sha}\"},\n")
  math(EXPR n "${n} + 1")
endforeach()
foreach(path ${STATIC_FILES})
  get_filename_component(file_name "${path}" NAME)
  embedded_literal("${path}" literal)
  file(SHA256 "${path}" sha)
  string(APPEND data "constexpr char file_${n}[] =\n    ${literal};\n")
  string(APPEND static_table "    {\"${file_name}\", {file_${n}, sizeof file_${n} - 1}, \"${sha}\"},\n")
  math(EXPR n "${n} + 1")
endforeach()
foreach(path ${DOCUMENTS})
  get_filename_component(file_name "${path}" NAME)
  embedded_literal("${path}" literal)
  file(SHA256 "${path}" sha)
  string(APPEND data "constexpr char file_${n}[] =\n    ${literal};\n")
  string(APPEND document_table "    {\"${file_name}\", {file_${n}, sizeof file_${n} - 1}, \"${sha}\"},\n")
  math(EXPR n "${n} + 1")
endforeach()

set(header "// Written by server/web/embed_files.cmake from the templates' names.
#pragma once

#include <cstddef>

namespace quelbix::server {

// One for each file of server/web/templates/, named as the file.
enum class Template : std::size_t {
${enum}};

}  // namespace quelbix::server
")
set(source "// Written by server/web/embed_files.cmake from server/web/templates/, server/web/static/ and server/openapi.json.
#include \"web/embedded_files.h\"

namespace quelbix::server {
namespace {

${data}
constexpr EmbeddedFile templates[] = {
${template_table}};

constexpr EmbeddedFile statics[] = {
${static_table}};

constexpr EmbeddedFile documents[] = {
${document_table}};

}  // namespace

std::span<const EmbeddedFile> template_files() { return templates; }
std::span<const EmbeddedFile> static_files() { return statics; }
std::span<const EmbeddedFile> document_files() { return documents; }

}  // namespace quelbix::server
")
# Written only when changed, so that nothing is compiled again for nothing.
foreach(kind header source)
  string(TOUPPER ${kind} target)
  set(old "")
  if(EXISTS "${${target}}")
    file(READ "${${target}}" old)
  endif()
  if(NOT old STREQUAL "${${kind}}")
    file(WRITE "${${target}}" "${${kind}}")
  endif()
endforeach()

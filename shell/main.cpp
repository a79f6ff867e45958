/*
 * Starts the shell with its three Python modules, each name paired with its init function.
 */
#include "cellstore/python/kr.h"
#include "documents/python/qv.h"
#include "shell/python/sv.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
  return shell::run(argc, argv, {{"kr", kr::PyInit_kr}, {"qv", qv::PyInit_qv}, {"sv", sv::PyInit_sv}});
}

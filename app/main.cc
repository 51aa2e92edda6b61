// look_cat: lists the files of the catalogs named by an INI configuration into report files.
#include "app/run_control.h"
#include "dos/dos.h"
#include "inistore/ini_store.h"

int main(int argc, char** argv) {
  dos::StartUp(argc, argv);
  inistore::InitIniStore();
  listing::LookCat();
  dos::Halt(0);
}

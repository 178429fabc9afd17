/*
 * Hands the command line to run(), which ends the process itself.
 */
#include "src/app/app.hpp"

int main(int argc, char** argv) {
  quorvial::app::run(argc, argv);
}

// The main() of every test executable (one per tests/<area>); the classes register themselves.
#include "support/test_main.h"

int main(int argc, char** argv)
{
    return testsupport::runRegisteredTests(argc, argv);
}

/* Resources only the shell tests use. */
#ifndef ORBISK_TESTS_SHELL_TEST_IDS_H
#define ORBISK_TESTS_SHELL_TEST_IDS_H
#define IDD_BINDING_TEST 900
#define IDD_MISSING_TEST 901
#endif

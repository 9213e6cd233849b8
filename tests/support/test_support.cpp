// shared fixtures for the unit tests

// Calendar arithmetic.

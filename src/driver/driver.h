// The year sheet driver.
